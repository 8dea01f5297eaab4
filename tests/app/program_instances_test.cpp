/*
 * Builds the program's single instances on a temporary folder and a local HTTPS server, then
 * checks the order of their start-up lines, the place of the database and a catalogue fetch
 * through the created client.
 */
#include "app/program_instances.h"
#include "net/http_client.h"
#include "support/console_capture.h"
#include "support/fake_https_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace zorvex {
namespace {

using testing::ConsoleCapture;
using testing::FakeHttpsServer;

// Gives lines.size() when no line has this start, so a missing line ranks after each one that is
// present.
std::size_t line_index(const std::vector<std::string>& lines, std::string_view start) {
  const auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.starts_with(start); });
  return static_cast<std::size_t>(found - lines.begin());
}

// The single instances come into being in their order, on the folders and the server they are
// given and nowhere else, and ending them stops their loops.
TEST(ProgramInstances, AreCreatedInOrderOnTheGivenFoldersAndServer) {
  testing::TempDir dir;
  FakeHttpsServer server;
  server.routes().Get("/games", [](const auto&, auto& res) {
    res.set_content(R"([{"id": "g1", "name": "Gra 1"}])", "application/json");
  });
  server.start();
  // The CA bundle is a process-wide setting: it has to be in place before the first request to the
  // fake server, and it is cleared at the end for the tests that follow.
  net::set_ca_bundle(FakeHttpsServer::ca_file());
  const Paths paths = Paths::under(dir / "ZorvexLauncher");
  std::filesystem::create_directories(paths.home);
  ConsoleCapture console;
  {
    // The inner block ends the instances while the server, the folder and the console capture
    // still exist.
    ProgramInstances instances({.paths = paths, .api_url = server.origin()});
    const std::vector<std::string> lines = console.lines();
    EXPECT_LT(line_index(lines, "✅ GamesAPI"), line_index(lines, "📁 Brak tokena w bazie"))
        << console.joined();
    // The comparison above would also pass if this line were missing, since its index would then
    // be lines.size(); this check rules that out.
    EXPECT_LT(line_index(lines, "📁 Brak tokena w bazie"), lines.size()) << console.joined();
    EXPECT_TRUE(std::filesystem::exists(paths.db_path));

    const CataloguePtr catalogue = instances.games_api().fetch_games();
    ASSERT_TRUE(catalogue);
    EXPECT_TRUE(catalogue->find("g1"));
  }
  net::set_ca_bundle({});
}

}  // namespace
}  // namespace zorvex
