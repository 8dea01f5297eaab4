// The launcher's own update against the real stand-in server: the launcher file's size however
// the server tells it, a change of that file at run time, and the signed updater that replaces
// a copy of the launcher once its process has ended and starts it again.
#include "core/deployment.h"
#include "demo_data.h"
#include "server/dev_server.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "updates/self_updater.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvex {
namespace {

using testing::DemoData;

class LauncherUpdateContractTest : public ::testing::Test {
 protected:
  // The CA bundle is a setting of the whole process, so it is cleared for the tests that follow.
  void TearDown() override {
    server_.reset();
    net::set_ca_bundle({});
  }

  void start_server(const std::string& length_mode) {
    // A test may call this several times. The old server is gone before the new one starts, as
    // both write the same deployment file.
    server_.reset();
    devserver::ServerOptions options = DemoData::server_options(folder_ / "deployment.json");
    options.launcher_length = length_mode;
    server_ = std::make_unique<devserver::DevServer>(options);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    net::set_ca_bundle(server_->ca_file().string());
    deployment_ = load_deployment_settings(folder_ / "deployment.json");
    // The file the server hands out as the launcher. It lies in the data folder shared by the
    // process, so changes made here outlast the test, and sizes are compared with the file as it
    // is now and not with constants.
    build_ = options.data_dir / "content" / "launcher" / "Zorvexlauncher.exe";
  }

  // The defaults serve tests that only ask for the size; replacing a launcher needs both its path
  // and its process id.
  SelfUpdater updater(const std::filesystem::path& executable = {}, long pid = 0) {
    return SelfUpdater({.home = home_.path(),
                        .updater_url = deployment_.updater_url,
                        .publisher_public_key = deployment_.publisher_public_key,
                        .launcher_executable = executable,
                        .launcher_pid = pid});
  }

  testing::TempDir folder_;
  testing::TempDir home_;
  std::unique_ptr<devserver::DevServer> server_;
  DeploymentSettings deployment_;
  std::filesystem::path build_;
  testing::ConsoleCapture console_;
};

TEST_F(LauncherUpdateContractTest, TheSizeIsReadHoweverTheServerTellsItAndFollowsTheFile) {
  for (const char* mode : {"header", "range", "unknown"}) {
    SCOPED_TRACE(mode);
    start_server(mode);
    const auto served = std::filesystem::file_size(build_);
    const auto size = updater()._get_remote_file_size();
    // When the server gives no length at all, the answer must be an empty optional and not zero or
    // a guess.
    if (std::string_view(mode) == "unknown")
      EXPECT_EQ(size, std::nullopt);
    else
      EXPECT_EQ(size, served);
  }
  start_server("header");
  // The file grows by 16 bytes while the server is running, so a size remembered from the start
  // would be wrong.
  std::ofstream(build_, std::ios::app) << "# a newer build\n";
  EXPECT_EQ(updater()._get_remote_file_size(), std::filesystem::file_size(build_));
}

TEST_F(LauncherUpdateContractTest, TheSignedUpdaterReplacesTheLauncherOnceItHasEndedAndStartsIt) {
  start_server("header");
  // The served build: a "launcher" that says it ran.
  {
    // The script writes ran.txt beside itself, found through $0. The file can therefore appear in
    // bin only if the replaced copy was started, not the served original.
    std::ofstream(build_, std::ios::trunc)
        << "#!/bin/sh\necho nowa > \"$(dirname \"$0\")/ran.txt\"\n";
  }
  const std::filesystem::path copy = folder_ / "bin" / "zorvex-launcher";
  std::filesystem::create_directories(copy.parent_path());
  std::ofstream(copy) << "the old launcher";
  // The launcher's process stands in as a child that the test ends.
  const pid_t launcher = fork();
  // A failed fork returns -1, and kill(-1, ...) further down would signal every process the user
  // may signal.
  ASSERT_GE(launcher, 0);
  if (launcher == 0) {
    // The child only waits for the SIGTERM sent below. _exit keeps it from running the parent's
    // destructors and the rest of the tests should pause() return.
    pause();
    _exit(0);
  }
  const SelfUpdater::Start start = updater(copy, launcher)._run_updater_process();
  ASSERT_TRUE(start.started) << start.error << console_.joined();
  // Signature files beside the scripts show that each one was fetched together with its signature.
  for (const char* name : {"updater.bat", "warn.bat", "update-killed.bat"})
    EXPECT_TRUE(std::filesystem::exists(home_ / (std::string(name) + ".sig"))) << name;

  EXPECT_EQ(testing::read_file(copy), "the old launcher") << "replaced while it still ran";
  kill(launcher, SIGTERM);
  // Collects the ended child. Until then it remains as a zombie that still holds its process id,
  // and the updater could take it for a running launcher.
  waitpid(launcher, nullptr, 0);
  EXPECT_TRUE(
      testing::eventually([&] { return std::filesystem::exists(folder_ / "bin" / "ran.txt"); }));
  // ran.txt comes from the new script, so by this point the replacement is complete and the files
  // can be compared.
  EXPECT_EQ(testing::read_file(copy), testing::read_file(build_));
}

}  // namespace
}  // namespace zorvex
