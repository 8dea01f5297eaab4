/*
 * Sets up a fixture for updater tests: a temporary home with one installed game, and an HTTPS
 * server offering an update script and its signature. The route handlers read the text last stored
 * by serve() at request time, so a test can change it while the server runs. options() points a
 * manager at the same home, server and key.
 */
#include "updates/updater_location.h"

#include "net/http_client.h"
#include "storage/database.h"

#include <fstream>

namespace zorvex::testing {

UpdaterLocation::UpdaterLocation() {
  net::set_ca_bundle(FakeHttpsServer::ca_file());
  std::filesystem::create_directories(folder());
  std::ofstream(folder() / "game.exe") << std::string(2048, 'x');
  Database(paths.db_path).save_installed_game("g1", folder().string(), "1.2");
  // Only script downloads are counted; signature requests are not. Until serve() is called, both
  // routes answer with empty bodies.
  server.routes().Get("/updater/game-update.bat", [this](const auto&, auto& res) {
    ++script_requests;
    std::lock_guard lock(mutex_);
    res.set_content(script_, "application/octet-stream");
  });
  server.routes().Get("/updater/game-update.bat.sig", [this](const auto&, auto& res) {
    std::lock_guard lock(mutex_);
    res.set_content(signature_, "text/plain");
  });
  server.start();
}

void UpdaterLocation::serve(const std::string& script) { serve(script, signer.sign_base64(script)); }

void UpdaterLocation::serve(const std::string& script, const std::string& signature) {
  // One lock covers both assignments, so no handler sees a half-replaced pair.
  std::lock_guard lock(mutex_);
  script_ = script;
  signature_ = signature;
}

GameUpdateManager::Options UpdaterLocation::options() {
  GameUpdateManager::Options options;
  options.paths = paths;
  options.updater_url = server.origin() + "/updater";
  options.publisher_public_key = signer.public_key_base64();
  // The clock and size tracker are passed as pointers to members, so this object must outlive
  // their use.
  options.clock = &clock;
  options.size_tracker = &sizes;
  return options;
}

update_info::Record UpdaterLocation::info(double current_mb, double new_mb) {
  const GameRecord game = GameRecord::normalised({{"id", "g1"},
                                                  {"name", "Gwiezdny Kurier"},
                                                  {"version", "1.3"},
                                                  {"size_mb", new_mb},
                                                  {"changelog", "Nowa trasa przez pas Kuipera."}});
  // The last argument is true only when the sizes differ: the defaults 0 and 1 give true, 5 and 5
  // give false.
  return update_info::found(game, "1.2", current_mb, true, current_mb != new_mb);
}

std::string UpdaterLocation::installed_version() const {
  return Database(paths.db_path).get_installed_game("g1")->version;
}

}  // namespace zorvex::testing
