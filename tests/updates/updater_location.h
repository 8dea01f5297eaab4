#pragma once

#include "support/fake_https_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/test_signer.h"
#include "updates/game_update_manager.h"

#include <atomic>
#include <mutex>
#include <string>

namespace zorvex::testing {

// A HOME with the game "g1" installed at version 1.2, and the updater download location that
// serves game-update.bat with its signature under a publisher key of the test's own.
class UpdaterLocation {
 public:
  UpdaterLocation();

  // Serves `script`, signed by the publisher unless a signature text is given.
  void serve(const std::string& script);
  void serve(const std::string& script, const std::string& signature);

  // A manager's settings for this HOME, this location and this key.
  GameUpdateManager::Options options();
  // What a check finds for g1: 1.2 installed, 1.3 in the catalogue.
  static update_info::Record info(double current_mb = 0, double new_mb = 1);

  std::filesystem::path folder() const { return paths.games_dir / "g1"; }
  std::string installed_version() const;

  TempDir home;
  Paths paths = Paths::under(home.path());
  GameSizeTracker sizes{paths.home / "game_sizes.json"};
  ManualClock clock;
  TestSigner signer;
  FakeHttpsServer server;
  std::atomic<int> script_requests{0};

 private:
  std::mutex mutex_;
  std::string script_;
  std::string signature_;
};

}  // namespace zorvex::testing
