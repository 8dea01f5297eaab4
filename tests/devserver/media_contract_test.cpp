// The media managers against the real stand-in server, at the addresses its deployment file names.
#include "core/deployment.h"
#include "demo_data.h"
#include "media/sound_files.h"
#include "media/sound_manager.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "support/console_capture.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using testing::DemoData;

class MediaContractTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_dispatcher(dispatcher_); }
  void TearDown() override {
    server_.reset();
    ui::set_dispatcher(nullptr);
  }

  void start_server(devserver::ServerOptions options) {
    server_ = std::make_unique<devserver::DevServer>(options);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    net::set_ca_bundle(server_->ca_file().string());
    deployment_ = load_deployment_settings(options.deployment_path());
  }
  devserver::ServerOptions options() { return DemoData::server_options(folder_ / "deployment.json"); }

  std::shared_ptr<testing::ManualDispatcher> dispatcher_ = std::make_shared<testing::ManualDispatcher>();
  testing::TempDir folder_;
  testing::TempDir home_;
  std::unique_ptr<devserver::DevServer> server_;
  DeploymentSettings deployment_;
  testing::ConsoleCapture console_;
};

TEST_F(MediaContractTest, TheSoundPackComesFromItsDefaultAddressWithAllNineSounds) {
  ASSERT_NO_FATAL_FAILURE(start_server(options()));
  EXPECT_TRUE(deployment_.sounds_zip_url.ends_with("/sounds/d%C5%BAwi%C4%99ki.zip"));
  SoundManager sounds({home_.path(), deployment_.sounds_zip_url});
  ASSERT_TRUE(dispatcher_->run_until([&] { return !sounds.is_downloading(); }));
  EXPECT_TRUE(sounds.is_download_complete()) << console_.joined();
  EXPECT_TRUE(sound_files_present(home_ / "effects"));
  if (sounds.mixer_open()) EXPECT_TRUE(console_.contains("🔊 Załadowano 9 efektów dźwiękowych"));
}

}  // namespace
}  // namespace zorvex
