// The download manager against the real stand-in server: a partial archive is resumed where the
// server honours Range and downloaded again from the start where it does not.
#include "client/game_record.h"
#include "demo_data.h"
#include "install/download_manager.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace zorvex {
namespace {

using testing::DemoData;
using testing::TempDir;

// Lets the test wait for the download's callback. The result is stored as well as signalled, so a
// callback that comes before wait() is not lost.
struct Completion {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::pair<bool, std::string>> result;

  void set(bool success, const std::string& message) {
    std::lock_guard lock(mutex);
    result = {success, message};
    // Notifying under the lock keeps the waiter from returning, and destroying the condition
    // variable, while notify_all is still running.
    done.notify_all();
  }
  std::pair<bool, std::string> wait() {
    std::unique_lock lock(mutex);
    // The predicate guards against spurious wake-ups. After 60 seconds without a result, wait()
    // reports a failure of its own, so the test fails with a message and does not hang.
    done.wait_for(lock, std::chrono::seconds(60), [&] { return result.has_value(); });
    return result.value_or(std::pair{false, std::string("brak zakończenia")});
  }
};

// The parameter is the server's no_range option: false runs the test against a server that honours
// Range, true against one that ignores it.
class DownloadContractTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    devserver::ServerOptions options = DemoData::server_options(folder_ / "deployment.json");
    options.no_range = GetParam();
    server_ = std::make_unique<devserver::DevServer>(options);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    // The server's certificate is vouched for by its own CA file, so this must come before the
    // first HTTPS request.
    net::set_ca_bundle(server_->ca_file().string());
  }

  // The first game whose record names its archive's checksum.
  GamePtr game_with_checksum() {
    const auto games = net::HttpClient().send(net::Request::get(server_->origin() + "/games")).json();
    for (const auto& entry : *games)
      if (entry.contains("checksum") || entry.contains("md5"))
        return std::make_shared<const GameRecord>(GameRecord::normalised(entry));
    // The test asserts on this null, since without a digest the checksum message it waits for
    // could not appear.
    return nullptr;
  }

  // Members are destroyed in reverse order, so the server goes before the folders it was given.
  TempDir folder_;
  TempDir home_;
  std::unique_ptr<devserver::DevServer> server_;
  testing::ConsoleCapture console_;
};

TEST_P(DownloadContractTest, PartialArchiveEndsAsAVerifiedInstallation) {
  const GamePtr game = game_with_checksum();
  ASSERT_TRUE(game);
  const Paths paths = Paths::under(home_.path());
  std::filesystem::create_directories(paths.downloads_dir);

  // The first 1000 bytes of the real archive stand for an interrupted download.
  const std::string url = server_->origin() + "/games/" + game->id() + "/download";
  const auto address = net::HttpClient().send(net::Request::get(url)).json();
  ASSERT_TRUE(address);
  const std::string archive_url = address->value("url", address->value("downloadUrl", ""));
  ASSERT_FALSE(archive_url.empty());
  net::Request first_bytes = net::Request::get(archive_url);
  // Both ends of the range are included, so 0-999 asks for 1000 bytes.
  first_bytes.headers.set("Range", "bytes=0-999");
  const auto piece = net::HttpClient().send(first_bytes);
  ASSERT_TRUE(piece.ok()) << piece.error;
  // A server that ignores Range sends the whole archive, so the body is cut to 1000 bytes in
  // either case. The file name is the game's id with ".zip", the place where the manager looks for
  // a partial download.
  std::ofstream(paths.downloads_dir / (game->id() + ".zip"), std::ios::binary)
      << piece.body.substr(0, 1000);

  DownloadManager manager({.paths = paths, .api_url = server_->origin()});
  Completion completion;
  ASSERT_TRUE(manager.download_game(game, {}, [&](bool ok, const std::string& message) {
                       completion.set(ok, message);
                     }).first);
  const auto [success, message] = completion.wait();
  ASSERT_TRUE(success) << message << "\n" << console_.joined();
  // 1000 bytes are about 0.001 MB, which is printed as 0.0. The manager announces the resume in
  // both runs, because it learns only from the answer whether Range was honoured.
  EXPECT_TRUE(console_.contains("📄 Wznawiam pobieranie z 0.0 MB"));
  // Expects the message exactly when Range is off: present for true, absent for false.
  EXPECT_EQ(console_.contains("⚠️ Serwer nie wspiera resume - pobieram od nowa"), GetParam());
  EXPECT_TRUE(console_.contains("✅ Checksum prawidłowy: "));
  EXPECT_TRUE(std::filesystem::exists(paths.games_dir / game->id() / "game.exe"));
  // The archive is removed after installation, so a later download does not find it and try to
  // resume.
  EXPECT_FALSE(std::filesystem::exists(paths.downloads_dir / (game->id() + ".zip")));
}

INSTANTIATE_TEST_SUITE_P(RangeSupport, DownloadContractTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithoutRange" : "WithRange"; });

}  // namespace
}  // namespace zorvex
