// A game's update against the real stand-in server: installed fresh it shows no update; once the
// server offers its newer build, the check finds the new version and size, and the signed update
// script brings the game to it.
#include "client/game_record.h"
#include "core/deployment.h"
#include "demo_data.h"
#include "install/download_manager.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/job_watcher.h"
#include "support/temp_dir.h"
#include "updates/game_update_checker.h"
#include "updates/game_update_manager.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using testing::DemoData;

constexpr const char* GAME = "gwiezdny-kurier";

class UpdateContractTest : public ::testing::Test {
 protected:
  // Stops the server while the folder with its deployment file still exists.
  void TearDown() override { server_.reset(); }

  // The server, started afresh, offering the newer build of GAME or not.
  void start_server(bool newer_build) {
    // The old server must be gone before a new one is set up with the same deployment file.
    server_.reset();
    devserver::ServerOptions options = DemoData::server_options(folder_ / "deployment.json");
    if (newer_build) options.newer_builds = {GAME};
    server_ = std::make_unique<devserver::DevServer>(options);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    net::set_ca_bundle(server_->ca_file().string());
    // The catalogue is fetched again on each start, so game_ follows what the running server
    // offers.
    const auto games =
        net::HttpClient().send(net::Request::get(server_->origin() + "/games")).json();
    ASSERT_TRUE(games);
    for (const auto& entry : *games)
      if (entry["id"] == GAME) game_ = std::make_shared<const GameRecord>(GameRecord::normalised(entry));
    ASSERT_TRUE(game_);
  }

  GameUpdateChecker checker() {
    // The lookup ignores the id and reads game_ when it is called, so a check made after a restart
    // sees the new record.
    return GameUpdateChecker({paths_, [this](std::string_view) { return game_; }, &sizes_});
  }

  testing::TempDir folder_;
  testing::TempDir home_;
  // Declaration order matters: paths_ is built from home_, and sizes_ from paths_.
  Paths paths_ = Paths::under(home_.path());
  GameSizeTracker sizes_{paths_.home / "game_sizes.json"};
  std::unique_ptr<devserver::DevServer> server_;
  GamePtr game_;
  testing::ConsoleCapture console_;
};

TEST_F(UpdateContractTest, AFreshInstallIsCurrentAndTheNewerBuildArrivesThroughTheScript) {
  start_server(false);
  {
    // The block ends the download manager before start_server(true) destroys the server whose
    // origin it was given.
    DownloadManager::Options options{paths_, server_->origin()};
    options.processor_period = std::chrono::milliseconds(5);
    // Puts the installed size into sizes_, the tracker that the checker and the updater are given
    // too.
    options.on_installed = [this](const GameRecord& game, const std::filesystem::path& folder,
                                  double size_mb) {
      sizes_.save_game_size(game.id(), game.name(), folder, game.version(), size_mb);
    };
    DownloadManager downloads(options);
    testing::JobWatcher installed;
    ASSERT_TRUE(downloads.download_game(game_, {}, installed.completion()).first);
    ASSERT_TRUE(installed.wait().first);
  }
  // A copy, because the second start replaces game_ and with it the version the fresh install had.
  const std::string first_version = game_->version();
  auto info = checker().check_game_updates(GAME, first_version);
  ASSERT_TRUE(info);
  EXPECT_FALSE(update_info::has_update(*info)) << "a fresh install is no update: " << info->dump();

  start_server(true);
  EXPECT_EQ(game_->version(), "1.2.1");
  info = checker().check_game_updates(GAME, first_version);
  ASSERT_TRUE(info && update_info::has_update(*info));
  // The reason covers both differences, which needs the size recorded at installation as well as
  // the version.
  EXPECT_EQ((*info)["update_reason"], "Nowa wersja i zmieniony rozmiar");

  // Loaded after the second start, so the updater address and the public key belong to the server
  // now running.
  const DeploymentSettings deployment = load_deployment_settings(folder_ / "deployment.json");
  GameUpdateManager::Options options;
  options.paths = paths_;
  options.updater_url = deployment.updater_url;
  options.publisher_public_key = deployment.publisher_public_key;
  options.size_tracker = &sizes_;
  GameUpdateManager updates(options);
  testing::JobWatcher updated;
  ASSERT_TRUE(updates.update_game(GAME, *info, updated.progress(), updated.completion()).first);
  EXPECT_EQ(updated.wait(),
            (std::pair<bool, std::string>{true, "Zaktualizowano Gwiezdny Kurier do wersji 1.2.1"}));
  const auto reports = updated.reports();
  // One copying report above 30 and up to 90 is enough; how many arrive is left open.
  EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const testing::Report& r) {
    return r.status.starts_with("Kopiowanie ") && r.progress > 30 && r.progress <= 90;
  }));

  // Opens the database anew from its path, so the version is read from what was stored.
  EXPECT_EQ(Database(paths_.db_path).get_installed_game(GAME)->version, "1.2.1");
  // The tracker must hold the new build's size, within 0.01 MB of the catalogue; otherwise the
  // last check could again report a changed size.
  EXPECT_NEAR(sizes_.get_local_size_mb(GAME), game_->size_mb(), 0.01);
  info = checker().check_game_updates(GAME, "1.2.1");
  ASSERT_TRUE(info);
  EXPECT_FALSE(update_info::has_update(*info)) << info->dump();
}

}  // namespace
}  // namespace zorvex
