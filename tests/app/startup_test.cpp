/*
 * Exercises the startup steps: creating the data folders, and the SSL setup with its health probe
 * against a fake HTTPS server. The probe runs on a std::jthread that fix_ssl_for_exe() returns, so
 * the moment that thread is joined decides when its output can be read. The deployment settings
 * and the working directory belong to the whole process, so each test that touches them puts them
 * back at its end.
 */
#include "app/startup.h"
#include "core/deployment.h"
#include "core/version.h"
#include "support/console_capture.h"
#include "support/fake_https_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace zorvex {
namespace {

using testing::ConsoleCapture;
using testing::FakeHttpsServer;

TEST(Startup, DataFoldersAreCreatedAndAFailureDoesNotStopTheRest) {
  testing::TempDir dir;
  const Paths paths = Paths::under(dir / "ZorvexLauncher");
  ConsoleCapture console;
  startup::create_data_folders(paths);
  for (const auto& folder : {paths.home, paths.cache_dir, paths.downloads_dir, paths.games_dir})
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  EXPECT_TRUE(console.lines().empty());

  std::filesystem::remove_all(paths.cache_dir);
  // A plain file now holds the cache folder's name, so the folder cannot be created and the error
  // branch is reached.
  std::ofstream(paths.cache_dir) << "zajęte przez plik";
  startup::create_data_folders(paths);
  EXPECT_TRUE(console.contains("Błąd tworzenia katalogu " + paths.cache_dir.string() + ": "));
  EXPECT_TRUE(std::filesystem::is_directory(paths.games_dir));
}

// The deployment's launcher server is `server`, trusted through the test CA.
void start_as_launcher_server(FakeHttpsServer& server) {
  // Started first, because its origin goes into the settings below.
  server.start();
  DeploymentSettings settings = DeploymentSettings::defaults();
  settings.api_url = server.origin();
  settings.ca_bundle = FakeHttpsServer::ca_file();
  set_deployment(settings);
}

class HealthProbe : public ::testing::TestWithParam<int> {};

TEST_P(HealthProbe, OnlyPrintsWhatTheServerAnswered) {
  FakeHttpsServer server;
  const int status = GetParam();
  std::string user_agent;
  server.routes().Get("/health", [&](const httplib::Request& req, httplib::Response& res) {
    user_agent = req.get_header_value("User-Agent");
    res.status = status;
  });
  start_as_launcher_server(server);

  ConsoleCapture console;
  const auto before = std::filesystem::current_path();
  // The returned jthread is a temporary that is not kept, so it is joined at the end of this
  // statement. The probe's lines and `user_agent` are therefore complete when they are checked.
  startup::fix_ssl_for_exe();
  // The working directory is put back to what it was, so that no change made by the call reaches
  // later tests.
  std::filesystem::current_path(before);
  EXPECT_TRUE(console.contains("📁 Uruchomiono jako EXE, ścieżka: "));
  EXPECT_TRUE(console.contains("✅ Certyfikaty SSL skonfigurowane"));
  EXPECT_TRUE(console.contains(status == 200 ? "✅ Połączenie z API działa"
                                             : "⚠️ API odpowiedziało z kodem: 503"));
  EXPECT_EQ(user_agent, "ZorvexLauncher/" + std::string(VERSION));
  set_deployment(DeploymentSettings::defaults());
}

INSTANTIATE_TEST_SUITE_P(Statuses, HealthProbe, ::testing::Values(200, 503));

TEST(Startup, TheStartGoesOnWhileTheHealthProbeWaitsAndItsLinesKeepTheirPlace) {
  FakeHttpsServer server;
  std::promise<void> answer;
  // The route handler must be copyable, which a std::future is not; a shared_future can be
  // captured by value.
  std::shared_future<void> answered = answer.get_future().share();
  server.routes().Get("/health", [answered](const httplib::Request&, httplib::Response& res) {
    // Holds the probe's request open until the test sets the promise.
    answered.wait();
    res.status = 200;
  });
  start_as_launcher_server(server);

  ConsoleCapture console;
  const auto before = std::filesystem::current_path();
  {
    const std::jthread probe = startup::fix_ssl_for_exe();
    console::line("baner");
    // The line was printed while the probe was still waiting, so it is held back and not yet
    // visible.
    EXPECT_FALSE(console.contains("baner"));
    // Must come before the closing brace: there `probe` is joined, and it would be waiting for a
    // server that is itself waiting for this promise.
    answer.set_value();
  }
  std::filesystem::current_path(before);
  const auto lines = console.lines();
  // With fewer than two lines, size() - 2 would wrap around to a huge index.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "✅ Połączenie z API działa");
  EXPECT_EQ(lines.back(), "baner");
  set_deployment(DeploymentSettings::defaults());
}

TEST(Startup, UnreachableServerPrintsTheTwoOfflineLines) {
  DeploymentSettings settings = DeploymentSettings::defaults();
  // Port 1 of this machine, where no server is expected, makes the connection fail without using
  // the network.
  settings.api_url = "https://127.0.0.1:1";
  set_deployment(settings);
  ConsoleCapture console;
  const auto before = std::filesystem::current_path();
  startup::fix_ssl_for_exe();
  std::filesystem::current_path(before);
  EXPECT_TRUE(console.contains("⚠️ Brak połączenia z API: "));
  EXPECT_TRUE(console.contains("Launcher działa w trybie offline z cache"));
  set_deployment(DeploymentSettings::defaults());
}

}  // namespace
}  // namespace zorvex
