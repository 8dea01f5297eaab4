/*
 * Runs the download manager end to end against a local archive server: a record is queued, its zip
 * fetched, checked by digest and unpacked, and the result reaches a watcher. The fixture builds
 * its manager on first use, so a test prepares server, disk and settings first, then calls
 * manager(). Time is mostly simulated: retry waits go to a manual clock and posted UI work to a
 * manual dispatcher, while worker threads run for real and are awaited by polling. Dropping the
 * manager and asking for it again stands for a restart, since both managers share the same
 * folders. Tests that need another server build their own manager over those folders.
 */
#include "install/download_manager.h"

#include "core/digest.h"
#include "core/folder_size.h"
#include "install/archive_server.h"
#include "install/game_id.h"
#include "install/zip_fixture.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/job_watcher.h"
#include "support/manual_clock.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::ArchiveServer;
using testing::ConsoleCapture;
using testing::JobWatcher;
using testing::read_file;

// Waits for something another thread does; fails the test after a generous limit.
template <typename Predicate>
bool eventually(Predicate predicate) {
  // The steady clock keeps the limit right if the system time is changed meanwhile. A timeout only
  // returns false, so the caller has to assert on the result.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Shared setting for the tests: temporary folders, one server, a manual clock and dispatcher, and
// the watchers. Worker threads reach into these members through the manager's options and
// callbacks, so the manager has to go before they do.
class DownloadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    ui::set_dispatcher(dispatcher_);
  }
  void TearDown() override {
    // The manager goes first: destroying it waits for its workers, which may still post to the
    // dispatcher that the next line takes away.
    manager_.reset();
    ui::set_dispatcher(nullptr);
  }

  // Builds the manager on the first call and returns the same one afterwards. Options are filled
  // in at that moment, so signed_in_, free_space_ and any files it should find must be in place
  // before. After manager_.reset() the next call builds a fresh one over the same folders, which
  // is how the tests restart the launcher.
  DownloadManager& manager() {
    if (!manager_) {
      DownloadManager::Options options;
      options.paths = paths_;
      options.api_url = server_.origin();
      options.clock = &clock_;
      options.headers = [] { return net::HeaderMap{{"Authorization", "Bearer tajny"}}; };
      // Reads the member when called rather than copying it, unlike free_space_ below, which is
      // copied into the options.
      options.username = [this] { return signed_in_; };
      // A short period lets queued jobs start within milliseconds; the tests that sleep 50 ms rely
      // on it to cover ten rounds.
      options.processor_period = 5ms;
      options.free_space = free_space_;
      options.on_installed = [this](const GameRecord& game, const std::filesystem::path& folder,
                                    double size_mb) {
        // The callback may run on a worker while the test body looks at the list, so both sides
        // take this lock.
        std::lock_guard lock(installed_mutex_);
        installed_.push_back({game.id(), folder.string(), size_mb});
      };
      manager_ = std::make_unique<DownloadManager>(options);
    }
    return *manager_;
  }

  // A catalogue record downloading /files/{id}.zip, checked against the archive's digest.
  GamePtr game(const std::string& id, ordered_json extra = ordered_json::object()) {
    // The digest is that of the fixture's archive, so a successful install also proves that the
    // file on disk equals archive_ byte for byte.
    ordered_json record = {{"id", id},
                           {"name", "Gra " + id},
                           {"version", "2.0"},
                           {"downloadUrl", server_.url(id + ".zip")},
                           {"md5", md5_hex(archive_)}};
    // Extra keys replace the defaults or add to them: {"downloadUrl", ...} points the record at
    // another server, while {"checksum", ...} leaves the right md5 beside it.
    for (const auto& [key, value] : extra.items()) record[key] = value;
    return std::make_shared<const GameRecord>(GameRecord::normalised(record));
  }

  // Queues the job and blocks until its completion, returning the success flag and message. Being
  // accepted is only the queue's answer; a record the worker refuses later still passes the
  // expectation here and fails through the completion.
  std::pair<bool, std::string> install(const GamePtr& record, JobWatcher& watcher) {
    const auto [accepted, text] =
        manager().download_game(record, watcher.progress(), watcher.completion());
    EXPECT_TRUE(accepted) << text;
    return watcher.wait();
  }

  // One job of g1 from `server`, on a manager of its own timed by `clock`.
  std::pair<bool, std::string> install_from(ArchiveServer& server, Clock& clock,
                                            const std::string& watcher) {
    // The first three options are set by position: folders, API address, clock. No username,
    // headers or free-space query is given.
    DownloadManager::Options options{paths_, server.origin(), &clock};
    options.processor_period = 5ms;
    DownloadManager manager(options);
    // The record's address must be replaced, because game() points at the fixture's server_ and
    // not at the one passed in.
    manager.download_game(game("g1", {{"downloadUrl", server.url("g1.zip")}}), {},
                          watchers_[watcher].completion());
    // The result is taken before the local manager is destroyed. The watcher lives in the fixture
    // and so outlasts it, as does the caller's server.
    return watchers_[watcher].wait();
  }

  // g1 to g3 running, their bodies held by the server, and g4 queued behind them.
  bool three_held_and_one_queued() {
    // All four bodies are held, so no job can finish and free a slot before the test has looked at
    // the queue.
    for (const std::string id : {"g1", "g2", "g3", "g4"}) {
      ArchiveServer::Archive archive{archive_};
      archive.hold = true;
      server_.add(id + ".zip", archive);
    }
    server_.start();
    for (const std::string id : {"g1", "g2", "g3", "g4"})
      manager().download_game(game(id), {}, watchers_[id].completion());
    // Jobs are started by the manager's own thread, hence the polling. Three active jobs leave g4,
    // queued last, as the one waiting.
    return eventually([&] { return manager().get_queue_status().active == 3; });
  }

  std::filesystem::path archive_file(const std::string& id) const {
    return paths_.downloads_dir / (id + ".zip");
  }

  // Writes the first bytes of the real archive, so appending the rest gives a file with the right
  // digest. A size of archive_.size() leaves a complete archive.
  void put_partial_archive(const std::string& id, std::size_t size) {
    std::filesystem::create_directories(paths_.downloads_dir);
    testing::write_file(archive_file(id), archive_.substr(0, size));
  }

  testing::TempDir home_;
  Paths paths_ = Paths::under(home_.path());
  std::optional<std::string> signed_in_;  // set before the manager starts
  FreeSpaceQuery free_space_;              // likewise; unset: the disk's own
  testing::ManualClock clock_;
  std::shared_ptr<testing::ManualDispatcher> dispatcher_ =
      std::make_shared<testing::ManualDispatcher>();
  ArchiveServer server_;
  // The large entry is incompressible, which keeps the zip at about 300 KB: long enough to cut at
  // byte 1000 or 100000, yet below 1 MB, so whole-megabyte figures show as 0.
  std::string archive_ = testing::zip_bytes({
      {"game.exe", "MZ" + testing::incompressible(300 * 1024), S_IFREG | 0755},
      {"data/level1.bin", std::string(2000, 'L'), S_IFREG | 0644},
  });
  // Outlive every manager: workers may call them until the manager is gone.
  std::map<std::string, JobWatcher> watchers_;
  struct Installed {
    std::string id;
    std::string folder;
    double size_mb;
  };
  std::mutex installed_mutex_;
  std::vector<Installed> installed_;
  // Declared last and therefore destroyed first, before the clock, server, watchers and mutex that
  // its workers use.
  std::unique_ptr<DownloadManager> manager_;
};

TEST_F(DownloadManagerTest, InstallsAGameAndRecordsItEverywhere) {
  // Keys some other writer keeps in the same registry file. The install must add its games beside
  // them and leave their values alone.
  const ordered_json updater_keys = {
      {"file_size_bytes", 5}, {"last_check", "2025-01-01T00:00:00"}, {"file_url", "u"}};
  std::filesystem::create_directories(paths_.home);
  testing::write_file(paths_.home / "SYS-BIC.json", updater_keys.dump());
  server_.add("g1.zip", {archive_});
  server_.start();
  signed_in_ = "ala";
  ConsoleCapture console;

  // std::map does not move its elements, so this reference stays valid when other watchers are
  // added later.
  JobWatcher& watcher = watchers_["g1"];
  bool widget_closed = false;
  const auto [accepted, text] = manager().download_game(
      game("g1"), watcher.progress(), watcher.completion(), [&] { widget_closed = true; });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(text, "Dodano do kolejki");
  const auto [success, message] = watcher.wait();

  const std::filesystem::path folder = paths_.games_dir / "g1";
  ASSERT_TRUE(success) << message;
  EXPECT_EQ(message, folder.string());
  EXPECT_EQ(read_file(folder / "data/level1.bin"), std::string(2000, 'L'));
  EXPECT_EQ(std::filesystem::status(folder / "game.exe").permissions() &
                std::filesystem::perms::owner_exec,
            std::filesystem::perms::owner_exec);
  // Once unpacked, the archive is deleted; after a failed check or a full disk it stays, as later
  // tests show.
  EXPECT_FALSE(std::filesystem::exists(archive_file("g1")));

  // Nothing is polled from here to the PUT request, so the row, the registry, the size callback
  // and the library update must all be done before the completion is sent.
  const auto row = Database(paths_.db_path).get_installed_game("g1");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->install_path, folder.string());
  EXPECT_EQ(row->version, "2.0");

  const ordered_json registry = ordered_json::parse(read_file(paths_.home / "SYS-BIC.json"));
  for (const auto& [key, value] : updater_keys.items()) EXPECT_EQ(registry[key], value);
  EXPECT_EQ(registry["games"]["g1"]["game_name"], "Gra g1");
  EXPECT_EQ(registry["games"]["g1"]["install_path"], folder.string());
  EXPECT_EQ(registry["total_games"], 1);
  {
    // The measured folder goes on to the size registry as it is, unrounded.
    std::lock_guard lock(installed_mutex_);
    ASSERT_EQ(installed_.size(), 1u);
    EXPECT_EQ(installed_[0].id, "g1");
    EXPECT_EQ(installed_[0].folder, folder.string());
    EXPECT_DOUBLE_EQ(installed_[0].size_mb, folder_size_bytes(folder) / BYTES_PER_MIB);
    EXPECT_GT(installed_[0].size_mb, 0);
  }

  const auto puts = server_.requests("PUT", "/api/users/ala/library/g1");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].authorization, "Bearer tajny");
  EXPECT_EQ(
      ordered_json::parse(puts[0].body),
      (ordered_json{{"installed", true}, {"installPath", folder.string()}, {"version", "2.0"}}));

  const auto progress = watcher.reports();
  ASSERT_FALSE(progress.empty());
  // The first report already carries a percentage, which needs the total size to be known.
  EXPECT_NE(progress.front().status.find("% • "), std::string::npos) << progress.front().status;
  // Searched for anywhere in the list, since the number of reports before unpacking depends on how
  // the bytes arrive.
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const testing::Report& r) {
    return r.progress == 95 && r.status == "Rozpakowywanie...";
  }));
  EXPECT_TRUE(console.contains("📥 Dodano do kolejki: Gra g1 (pozycja: 1)"));
  // The folder holds about 309 KB, or 0.29 MB, which the message rounds to 0; the callback above
  // got the unrounded figure.
  EXPECT_TRUE(console.contains("✅ Gra g1 zainstalowany (0 MB)"));

  // The worker posts the close right after the completion.
  ASSERT_TRUE(dispatcher_->wait_for_pending(1));
  // One millisecond short of the delay the widget must still be open, and the next millisecond
  // closes it, which pins the delay exactly.
  dispatcher_->advance(DownloadManager::WIDGET_CLOSE_DELAY_MS - 1);
  EXPECT_FALSE(widget_closed);
  dispatcher_->advance(1);
  EXPECT_TRUE(widget_closed);
}

// Both rounds start from the same 1000 bytes. With ranges honoured one request fetches the rest;
// with ranges ignored the answer starts at byte 0, so it can't be appended and a second request
// without a range fetches the whole file.
TEST_F(DownloadManagerTest, ResumesAPartialArchiveOrRestartsWhenRangeIsIgnored) {
  for (const bool honour_range : {true, false}) {
    SCOPED_TRACE(honour_range ? "Range honoured" : "Range ignored");
    ArchiveServer server;
    server.add("g1.zip", {archive_, honour_range});
    server.start();
    // Written again in each round, because a successful install deletes the archive.
    put_partial_archive("g1", 1000);
    ConsoleCapture console;
    DownloadManager::Options options{paths_, server.origin(), &clock_};
    options.processor_period = 5ms;
    DownloadManager manager(options);

    JobWatcher& watcher = watchers_[honour_range ? "honoured" : "ignored"];
    manager.download_game(game("g1", {{"downloadUrl", server.url("g1.zip")}}), {},
                          watcher.completion());
    const auto [success, message] = watcher.wait();
    EXPECT_TRUE(success) << message << console.joined();  // the digest proves the bytes joined up

    const auto gets = server.requests("GET", "/files/g1.zip");
    ASSERT_EQ(gets.size(), honour_range ? 1u : 2u);
    // Byte positions count from 0, so a file of 1000 bytes holds 0 to 999 and goes on at 1000.
    EXPECT_EQ(gets[0].range, "bytes=1000-");
    EXPECT_TRUE(console.contains("📄 Wznawiam pobieranie z 0.0 MB"));
    if (!honour_range) {
      EXPECT_EQ(gets[1].range, "");
      EXPECT_TRUE(console.contains("⚠️ Serwer nie wspiera resume - pobieram od nowa"));
    }
  }
}

// Five attempts are allowed with a wait between each two, tripling from 1 s. Four failures leave
// the fifth attempt to succeed; five use them all up. Both cases therefore show the same four
// waits, as nothing is waited for after the last attempt.
TEST_F(DownloadManagerTest, RetriesWithWaitsOfOneThreeNineAndTwentySevenSeconds) {
  struct Case {
    int failures;
    bool success;
  };
  for (const Case c : {Case{4, true}, Case{5, false}}) {
    SCOPED_TRACE(c.failures);
    ArchiveServer server;
    ArchiveServer::Archive archive{archive_};
    archive.fail_first = c.failures;
    server.add("g1.zip", archive);
    server.start();
    // A new clock for each case, since the recorded sleeps would otherwise add up. The 40 seconds
    // of waiting are not spent for real.
    testing::ManualClock clock;
    ConsoleCapture console;
    const auto [success, message] = install_from(server, clock, std::to_string(c.failures));
    EXPECT_EQ(success, c.success) << message;
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{1s, 3s, 9s, 27s}));
    EXPECT_TRUE(console.contains("⚠️ Błąd 1/5: błąd HTTP 503"));
    if (!c.success) {
      EXPECT_EQ(message, "Pobieranie nie powiodło się po 5 próbach: błąd HTTP 503");
      EXPECT_TRUE(console.contains("⚠️ Błąd 5/5: błąd HTTP 503"));
    }
  }
}

// One failure is enough to tell the two kinds apart: a retried status leads to a second request
// that succeeds, a final one ends the job after the first request.
TEST_F(DownloadManagerTest, OnlyFailuresThatMaySucceedLaterAreRetried) {
  struct Case {
    int status;
    bool retried;
  };
  for (const Case c : {Case{404, false}, Case{410, false}, Case{403, false}, Case{408, true},
                       Case{429, true}, Case{500, true}}) {
    SCOPED_TRACE(c.status);
    ArchiveServer server;
    ArchiveServer::Archive archive{archive_};
    archive.fail_first = 1;
    archive.fail_status = c.status;
    server.add("g1.zip", archive);
    server.start();
    testing::ManualClock clock;
    ConsoleCapture console;
    const auto [success, message] = install_from(server, clock, fmt::format("status {}", c.status));
    EXPECT_EQ(success, c.retried) << message;
    EXPECT_EQ(server.requests("GET", "/files/g1.zip").size(), c.retried ? 2u : 1u);
    if (!c.retried) {
      // Without retries the message leaves out the number of attempts, unlike the one after five
      // tries.
      EXPECT_EQ(message, fmt::format("Pobieranie nie powiodło się: błąd HTTP {}", c.status));
      EXPECT_TRUE(clock.sleeps().empty());
    }
    // Removes what a successful case installed, so the next one starts without a game folder.
    std::filesystem::remove_all(paths_.games_dir);
  }
}

TEST_F(DownloadManagerTest, AResumeAnsweredFromAnotherPlaceStartsAgainFromZero) {
  // Here the server does answer with a range, but from a different offset than was asked for.
  // Appending it would corrupt the file, so the offset in the answer has to be compared with the
  // file's end.
  ArchiveServer::Archive archive{archive_};
  archive.misplace_range = true;
  server_.add("g1.zip", archive);
  server_.start();
  put_partial_archive("g1", 1000);
  ConsoleCapture console;
  JobWatcher& watcher = watchers_["g1"];
  const auto [success, message] = install(game("g1"), watcher);
  EXPECT_TRUE(success) << message << console.joined();  // the digest proves nothing was doubled
  const auto gets = server_.requests("GET", "/files/g1.zip");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].range, "bytes=1000-");
  EXPECT_EQ(gets[1].range, "");
  EXPECT_TRUE(console.contains("⚠️ Serwer nie wspiera resume - pobieram od nowa"));
}

// A file of the right size passes as complete and is not fetched, so only the digest reveals it.
// The first job fails and leaves it in place; the next must remember that and download anew, or it
// would fail on the same bytes for ever.
TEST_F(DownloadManagerTest, ABadArchiveIsFetchedAgainByTheNextJob) {
  server_.add("g1.zip", {archive_});
  server_.start();
  // As a transfer that went wrong left it: full size, wrong bytes.
  std::filesystem::create_directories(paths_.downloads_dir);
  testing::write_file(archive_file("g1"), std::string(archive_.size(), 'x'));

  ConsoleCapture console;
  const auto [first_success, first_message] = install(game("g1"), watchers_["first"]);
  EXPECT_FALSE(first_success);
  EXPECT_EQ(first_message, "Błąd weryfikacji pliku");
  EXPECT_EQ(read_file(archive_file("g1")).size(), archive_.size()) << "the archive stays for now";
  EXPECT_TRUE(server_.requests("GET", "/files/g1.zip").empty());

  // The job leaves the running ones just after its completion.
  ASSERT_TRUE(eventually([&] { return !manager().get_download_status("g1"); }));
  // Had the first job still been listed as running, this one would be turned away as already being
  // downloaded.
  const auto [second_success, second_message] = install(game("g1"), watchers_["second"]);
  EXPECT_TRUE(second_success) << second_message;
  EXPECT_EQ(server_.requests("GET", "/files/g1.zip").size(), 1u);
  EXPECT_TRUE(console.contains("🔄 Poprzednie archiwum było uszkodzone - pobieram od nowa"));
  EXPECT_TRUE(std::filesystem::is_empty(paths_.downloads_dir)) << "archive and mark are gone";
}

TEST_F(DownloadManagerTest, APlainHttpAddressIsRefusedWhileTheServerSpeaksHttps) {
  server_.start();
  JobWatcher& watcher = watchers_["g1"];
  const auto [success, message] =
      install(game("g1", {{"downloadUrl", "HTTP://127.0.0.1:1/g1.zip"}}), watcher);
  EXPECT_FALSE(success);
  EXPECT_EQ(message, INSECURE_DOWNLOAD_TEXT);
  EXPECT_FALSE(std::filesystem::exists(archive_file("g1")));

  // A deployment on plain HTTP throughout may download over it.
  DownloadManager::Options options{paths_, "http://127.0.0.1:1", &clock_};
  options.processor_period = 5ms;
  DownloadManager http_only(options);
  JobWatcher& plain = watchers_["plain"];
  http_only.download_game(game("g2", {{"downloadUrl", "http://127.0.0.1:1/g2.zip"}}), {},
                          plain.completion());
  const auto [plain_success, plain_message] = plain.wait();
  // No server is set up at this address, so the job fails all the same; what matters is that the
  // reason is not the refusal of plain HTTP.
  EXPECT_FALSE(plain_success);
  EXPECT_NE(plain_message, INSECURE_DOWNLOAD_TEXT);
}

TEST_F(DownloadManagerTest, ABrokenConnectionResumesWhereTheFileEnds) {
  ArchiveServer::Archive archive{archive_};
  // The first transfer breaks off after 100000 bytes. These must reach the file before the retry,
  // which reads its starting point from the file's length: hence "bytes=100000-" after a single
  // wait of 1 s.
  archive.break_first_at = 100000;
  server_.add("g1.zip", archive);
  server_.start();

  JobWatcher& watcher = watchers_["g1"];
  const auto [success, message] = install(game("g1"), watcher);
  EXPECT_TRUE(success) << message;
  const auto gets = server_.requests("GET", "/files/g1.zip");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].range, "");
  EXPECT_EQ(gets[1].range, "bytes=100000-");
  EXPECT_EQ(clock_.sleeps(), std::vector<std::chrono::milliseconds>{1s});
}

TEST_F(DownloadManagerTest, ACompleteArchiveIsNotDownloadedAgain) {
  server_.add("g1.zip", {archive_});
  server_.start();
  // The whole archive is already there, so no GET is sent. The digest is still checked before
  // unpacking.
  put_partial_archive("g1", archive_.size());
  ConsoleCapture console;

  JobWatcher& watcher = watchers_["g1"];
  const auto [success, message] = install(game("g1"), watcher);
  EXPECT_TRUE(success) << message;
  EXPECT_TRUE(server_.requests("GET", "/files/g1.zip").empty());
  EXPECT_TRUE(console.contains(
      fmt::format("✅ Plik już istnieje ({} / {} B)", archive_.size(), archive_.size())));
}

TEST_F(DownloadManagerTest, AChecksumMismatchFailsAndKeepsTheArchive) {
  server_.add("g1.zip", {archive_});
  server_.start();
  JobWatcher& watcher = watchers_["g1"];
  // game() also supplies the correct md5, so the failure can come only from the checksum key: it
  // is not passed over in favour of a matching md5.
  const auto [success, message] =
      install(game("g1", {{"checksum", std::string(32, 'f')}}), watcher);
  EXPECT_FALSE(success);
  EXPECT_EQ(message, "Błąd weryfikacji pliku");
  EXPECT_EQ(read_file(archive_file("g1")), archive_);
  // The check comes before unpacking, so nothing from a mismatched archive reaches the game
  // folder.
  EXPECT_FALSE(std::filesystem::exists(paths_.games_dir / "g1" / "game.exe"));
}

// A slow transfer (a speed limit, a poor line) shows its progress well before a whole block
// has arrived.
TEST_F(DownloadManagerTest, ProgressShowsWhileTheFirstBlockIsStillArriving) {
  ArchiveServer::Archive archive{archive_};
  // The held body still lets some first bytes through, which is what the report has to be based
  // on.
  archive.hold = true;
  server_.add("g1.zip", archive);
  server_.start();
  JobWatcher& watcher = watchers_["g1"];
  manager().download_game(game("g1"), watcher.progress(), watcher.completion());
  ASSERT_TRUE(eventually([&] { return !watcher.reports().empty(); }))
      << "nothing reported while the body is held";
  const auto reports = watcher.reports();
  // Strictly between the ends: something has arrived, but the transfer can't be complete while the
  // server holds the rest.
  EXPECT_GT(reports.front().progress, 0);
  EXPECT_LT(reports.front().progress, 100);
  EXPECT_NE(reports.front().status.find("% • "), std::string::npos) << reports.front().status;
  server_.release("g1.zip");
  const auto [success, message] = watcher.wait();
  EXPECT_TRUE(success) << message;
}

TEST_F(DownloadManagerTest, WithoutAnyLengthProgressCountsMegabytes) {
  ArchiveServer::Archive archive{archive_};
  // With no length a percentage can't be worked out. Progress is then -1 and the status gives the
  // megabytes received, 0 for an archive of about 0.3 MB.
  archive.send_length = false;
  server_.add("g1.zip", archive);
  server_.start();
  JobWatcher& watcher = watchers_["g1"];
  const auto [success, message] = install(game("g1"), watcher);
  EXPECT_TRUE(success) << message;
  const auto reports = watcher.reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().progress, -1);
  EXPECT_EQ(reports.front().status, "Pobrano 0 MB");
}

// A failed write is a local fault that another request wouldn't cure, so the job ends after one
// GET with no wait, unlike network errors.
TEST_F(DownloadManagerTest, AFailedDiskWriteEndsTheJobAtOnce) {
  server_.add("g1.zip", {archive_});
  server_.start();
  std::filesystem::create_directories(paths_.downloads_dir);
  std::filesystem::create_symlink("/dev/full", archive_file("g1"));  // every write: ENOSPC
  ConsoleCapture console;

  JobWatcher& watcher = watchers_["g1"];
  const auto [success, message] = install(game("g1"), watcher);
  EXPECT_FALSE(success);
  EXPECT_EQ(message, "Błąd zapisu pliku g1.zip: brak miejsca na dysku");
  EXPECT_TRUE(console.contains("❌ Błąd pobierania Gra g1: Błąd zapisu pliku g1.zip"));
  EXPECT_EQ(server_.requests("GET", "/files/g1.zip").size(), 1u) << "not retried";
  EXPECT_TRUE(clock_.sleeps().empty());
  // is_symlink looks at the link itself, so this shows that the job has not removed it.
  EXPECT_TRUE(std::filesystem::is_symlink(archive_file("g1"))) << "the archive stays";
}

TEST_F(DownloadManagerTest, ADatabaseThatRefusesTheRecordFailsTheJobInPolish) {
  server_.add("g1.zip", {archive_});
  server_.start();
  // Must exist before the first call to manager(). SQLite can't open a folder as a database; the
  // user gets a translated reason and the console keeps the original text.
  std::filesystem::create_directories(paths_.db_path);  // a folder where launcher.db should be
  ConsoleCapture console;
  const auto [success, message] = install(game("g1"), watchers_["g1"]);
  EXPECT_FALSE(success);
  EXPECT_EQ(message, "Błąd bazy danych: w tym miejscu jest folder");
  EXPECT_TRUE(console.contains("(unable to open database file")) << "SQLite's words on the console";
}

// The id becomes part of file and folder names, so an empty id, dot names, either kind of slash
// and a drive colon are all refused. The queue accepts such a job and the refusal arrives through
// the completion.
TEST_F(DownloadManagerTest, GameIdsThatAreNotOneFileNameAreRefused) {
  server_.start();
  for (const std::string id : {"", ".", "..", "../escape", "a/b", "a\\b", "c:evil"}) {
    SCOPED_TRACE(id);
    JobWatcher& watcher = watchers_["id " + id];
    const auto [success, message] = install(game(id), watcher);
    EXPECT_FALSE(success);
    EXPECT_EQ(message, INVALID_GAME_ID_TEXT);
    // Cancelling deletes an archive found by id as well, so it is tried with the same ids and must
    // leave the folders alone.
    manager().cancel_download(id);
  }
  // Not one request of any kind went out, so the id is checked before the server is asked for
  // anything.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(paths_.games_dir));
  EXPECT_FALSE(std::filesystem::exists(paths_.downloads_dir));
  EXPECT_FALSE(std::filesystem::exists(paths_.home / "escape"));
}

TEST_F(DownloadManagerTest, AtMostThreeRunAndTheFourthStartsWhenASlotFrees) {
  for (const std::string id : {"g1", "g2", "g3", "g4"}) {
    ArchiveServer::Archive archive{archive_};
    archive.hold = true;
    server_.add(id + ".zip", archive);
  }
  server_.start();
  auto& watchers = watchers_;
  for (const std::string id : {"g1", "g2", "g3", "g4"})
    EXPECT_TRUE(manager()
                    .download_game(game(id), watchers[id].progress(), watchers[id].completion())
                    .first);
  ASSERT_TRUE(eventually([&] { return manager().get_queue_status().active == 3; }));

  const QueueStatus status = manager().get_queue_status();
  EXPECT_EQ(status.queued, 1u);
  EXPECT_EQ(status.queue, std::vector<std::string>{"Gra g4"});
  // The two refusals differ: g4 is still waiting, g1 already runs.
  EXPECT_EQ(manager().download_game(game("g4")),
            std::make_pair(false, std::string("Gra jest już w kolejce")));
  EXPECT_EQ(manager().download_game(game("g1")),
            std::make_pair(false, std::string("Gra jest już pobierana")));
  EXPECT_TRUE(manager().has_job("g1"));
  EXPECT_TRUE(manager().has_job("g4"));
  EXPECT_FALSE(manager().has_job("g5"));
  // Gives the manager ample chance to start a fourth job by mistake; an immediate check could pass
  // simply by being early.
  std::this_thread::sleep_for(50ms);  // ten processor periods
  EXPECT_FALSE(manager().get_download_status("g4"));

  server_.release("g1.zip");
  EXPECT_TRUE(watchers["g1"].wait().first);
  // The slot frees slightly after g1's completion, so g4's start has to be polled for.
  ASSERT_TRUE(eventually([&] { return manager().get_download_status("g4").has_value(); }));
  for (const std::string id : {"g2", "g3", "g4"}) server_.release(id + ".zip");
  for (const std::string id : {"g2", "g3", "g4"}) EXPECT_TRUE(watchers[id].wait().first) << id;
}

TEST_F(DownloadManagerTest, CancelDeletesTheArchiveAndSendsNoCompletion) {
  ArchiveServer::Archive archive{archive_};
  archive.hold = true;
  server_.add("g1.zip", archive);
  server_.start();
  ConsoleCapture console;
  JobWatcher& watcher = watchers_["g1"];
  manager().download_game(game("g1"), watcher.progress(), watcher.completion());
  // Waits until the transfer has created its file, so the cancel really has something to delete.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(archive_file("g1")); }));

  EXPECT_TRUE(manager().cancel_download("g1"));
  EXPECT_FALSE(std::filesystem::exists(archive_file("g1")));
  EXPECT_FALSE(manager().get_download_status("g1"));
  manager_.reset();  // waits for the worker, which must notice the cancel without the server
  EXPECT_EQ(watcher.completions(), 0);
  // Checked again once the worker has ended, because a last write from it could have brought the
  // file back after the first check.
  EXPECT_FALSE(std::filesystem::exists(archive_file("g1")));
  EXPECT_TRUE(console.contains("🛑 Anulowano pobieranie: g1"));
  EXPECT_TRUE(console.contains("❌ Anulowano: Gra g1"));
}

TEST_F(DownloadManagerTest, ShutdownCancelsRunningJobsAndStartsNoQueuedOne) {
  ASSERT_TRUE(three_held_and_one_queued());
  ConsoleCapture console;

  // Unlike destroying the manager, shutdown leaves it usable for questions, so the state
  // afterwards can be examined.
  manager().shutdown();
  EXPECT_EQ(manager().get_queue_status().active, 0u);
  EXPECT_TRUE(console.contains("🛑 DownloadManager zamknięty"));
  std::this_thread::sleep_for(50ms);  // ten processor periods
  EXPECT_FALSE(manager().get_download_status("g4")) << "the queue stays where it is";
  // Completions are counted only after the workers have ended; before that a late one might still
  // arrive.
  manager_.reset();
  for (const std::string id : {"g1", "g2", "g3", "g4"}) {
    EXPECT_EQ(watchers_[id].completions(), 0) << id;
    EXPECT_FALSE(std::filesystem::exists(archive_file(id))) << id;
  }
}

// Each record holds one source and, mostly, the next in rank, so every row proves one step of the
// order. Only when the record has no address is the server asked, by id; a null attachment counts
// as absent, and an id the server doesn't know gives an empty address.
TEST_F(DownloadManagerTest, ResolvesTheDownloadAddressInOrder) {
  server_.add_download_address("srv", "https://cdn/srv.zip");
  server_.start();
  struct Case {
    ordered_json record;
    std::string url;
  };
  const std::vector<Case> cases = {
      {{{"id", "x"}, {"downloadUrl", "a"}, {"download_url", "b"}}, "a"},
      {{{"id", "x"}, {"download_url", "b"}, {"fileUrl", "c"}}, "b"},
      {{{"id", "x"}, {"fileUrl", "c"}, {"discordAttachment", {{"url", "d"}}}}, "c"},
      {{{"id", "x"}, {"discordAttachment", {{"url", "d"}}}}, "d"},
      {{{"id", "srv"}, {"discordAttachment", nullptr}}, "https://cdn/srv.zip"},
      {{{"id", "none"}}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(manager()._resolve_url(GameRecord::normalised(c.record)), c.url) << c.record;
  const auto asked = server_.requests("GET", "/games/srv/download");
  EXPECT_EQ(asked.size(), 1u);
}

// Pause ends the transfer and keeps what it had; the paused job outlives the launcher and goes
// on from its partial archive with a byte range.
TEST_F(DownloadManagerTest, APausedJobOutlivesARestartAndResumesWithARange) {
  ArchiveServer::Archive archive{archive_};
  archive.hold = true;
  server_.add("g1.zip", archive);
  server_.start();
  put_partial_archive("g1", 1000);
  JobWatcher& first = watchers_["first"];
  manager().download_game(game("g1"), {}, first.completion());
  // Pausing earlier could leave no total size to save, and the progress check after the restart
  // needs it.
  ASSERT_TRUE(eventually([&] {
    const auto status = manager().get_download_status("g1");
    return status && status->total_size > 0;  // the server has answered with the size
  }));
  ConsoleCapture console;

  EXPECT_TRUE(manager().pause_download("g1"));
  EXPECT_TRUE(manager().is_paused("g1"));
  EXPECT_FALSE(manager().has_job("g1"));
  EXPECT_FALSE(manager().pause_download("g1")) << "nothing of it runs any more";
  EXPECT_TRUE(console.contains("⏸ Wstrzymano pobieranie: Gra g1"));
  manager_.reset();  // the launcher quits
  EXPECT_EQ(first.completions(), 0);
  // The exact length depends on how much of the held body arrived before the pause, so it is
  // measured here and used for the expected range below.
  const auto kept = std::filesystem::file_size(archive_file("g1"));
  EXPECT_GE(kept, 1000u);

  server_.release("g1.zip");
  // This call builds a new manager, so the list can only have come from disk.
  const std::vector<GamePtr> listed = manager().paused_downloads();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->text("name"), "Gra g1");
  EXPECT_TRUE(console.contains("⏸ Wstrzymane pobierania: Gra g1"));
  // The whole size the transfer had learned is kept too, so the job's progress shows at once.
  const auto paused = manager().paused_progress("g1");
  ASSERT_TRUE(paused);
  EXPECT_EQ(paused->downloaded, static_cast<std::int64_t>(kept));
  EXPECT_EQ(paused->total_size, static_cast<std::int64_t>(archive_.size()));
  EXPECT_FALSE(manager().paused_progress("g2")) << "only a paused game has any";
  JobWatcher& second = watchers_["second"];
  manager().download_game(listed[0], {}, second.completion());
  const auto [success, message] = second.wait();
  EXPECT_TRUE(success) << message << console.joined();  // the digest proves the bytes joined up
  // The last request is the resumed one; the first job had sent its own from byte 1000.
  EXPECT_EQ(server_.requests("GET", "/files/g1.zip").back().range, fmt::format("bytes={}-", kept));
  EXPECT_FALSE(manager().is_paused("g1"));
  EXPECT_FALSE(manager().paused_progress("g1"));
  // A second restart shows that the entry is gone from the saved file too, not just from memory.
  manager_.reset();
  EXPECT_TRUE(manager().paused_downloads().empty()) << "a resumed job is no longer kept as paused";
}

// A paused job's file from before the sizes were kept, or with a size that is no byte count,
// still brings the job back, its whole size unknown.
TEST_F(DownloadManagerTest, APausedJobsSizeIsReadOnlyWhenItIsAByteCount) {
  put_partial_archive("g1", 1000);
  struct Case {
    ordered_json sizes;  // null: no "sizes" at all
    std::int64_t total;
  };
  // Only a whole number that isn't negative counts. A negative, a string, a fraction or a list in
  // place of the id-to-size map each gives 0, meaning unknown, without losing the job.
  const std::vector<Case> cases = {
      {nullptr, 0},
      {{{"g1", 4096}}, 4096},
      {{{"g1", -5}}, 0},
      {{{"g1", "4096"}}, 0},
      {{{"g1", 4096.5}}, 0},
      {ordered_json::array({4096}), 0},
  };
  for (const Case& c : cases) {
    ordered_json file = {{"paused", {game("g1")->to_json()}}};
    if (!c.sizes.is_null()) file["sizes"] = c.sizes;
    testing::write_file(home_.path() / DownloadManager::PAUSED_FILE, file.dump());
    // The file is read by a new manager, so the old one must go before each case can take effect.
    manager_.reset();
    const auto paused = manager().paused_progress("g1");
    ASSERT_TRUE(paused) << file;
    // The bytes downloaded come from the partial archive's length, not from the saved file, so
    // they are the same in all cases.
    EXPECT_EQ(paused->downloaded, 1000) << file;
    EXPECT_EQ(paused->total_size, c.total) << file;
  }
}

TEST_F(DownloadManagerTest, AQueuedJobPausesBeforeItStartsAndACancelForgetsAPausedOne) {
  // g4 was paused before, with its size known: resumed, it waits in the queue.
  testing::write_file(home_.path() / DownloadManager::PAUSED_FILE,
                      ordered_json{{"paused", {game("g4")->to_json()}}, {"sizes", {{"g4", 4096}}}}
                          .dump());
  ASSERT_TRUE(three_held_and_one_queued());
  // g4 never ran, so no transfer could have told its size. The 4096 has to be carried from the
  // saved file through the queue and back into the paused entry.
  EXPECT_TRUE(manager().pause_download("g4"));
  EXPECT_EQ(manager().get_queue_status().queued, 0u);
  EXPECT_TRUE(manager().is_paused("g4"));
  ASSERT_TRUE(manager().paused_progress("g4"));
  EXPECT_EQ(manager().paused_progress("g4")->total_size, 4096) << "paused again before its transfer";

  // Puts an archive in place so that cancelling a paused job can be seen to delete it as well as
  // forget the entry.
  put_partial_archive("g4", 1000);
  EXPECT_TRUE(manager().cancel_download("g4"));
  EXPECT_FALSE(manager().is_paused("g4"));
  EXPECT_FALSE(std::filesystem::exists(archive_file("g4")));
  manager_.reset();
  EXPECT_TRUE(manager().paused_downloads().empty());
  EXPECT_EQ(watchers_["g4"].completions(), 0);
}

// Only what is still to come must fit, on the disk of the downloads; a shortfall names both
// figures and keeps what had arrived.
TEST_F(DownloadManagerTest, TheBytesStillToComeMustFitInTheFreeSpace) {
  server_.add("g1.zip", {archive_});
  server_.start();
  // The 1000 bytes already on disk don't count again. One byte less than the remainder fails,
  // exactly the remainder is enough.
  const std::uint64_t remaining = archive_.size() - 1000;
  struct Case {
    std::uint64_t free;
    bool success;
  };
  for (const Case c : {Case{remaining - 1, false}, Case{remaining, true}}) {
    SCOPED_TRACE(c.free);
    put_partial_archive("g1", 1000);
    // Only the downloads folder is short of space; other folders report 1 TiB, so the later check
    // for unpacking can't cause the failure.
    free_space_ = [this, c](const std::filesystem::path& folder) -> std::optional<std::uint64_t> {
      if (folder == paths_.downloads_dir) return c.free;
      return std::uint64_t{1} << 40;
    };
    // The query was copied into the old manager's options, so a new manager is needed to pick up
    // this case's figure.
    manager_.reset();
    JobWatcher& watcher = watchers_[std::to_string(c.free)];
    const auto [success, message] = install(game("g1"), watcher);
    EXPECT_EQ(success, c.success) << message;
    if (c.success) continue;
    // The need is rounded up and the free space down: both are near 0.3 MB and differ by one byte,
    // yet they read as 1 and 0 instead of two equal numbers.
    EXPECT_EQ(message, "Pobieranie nie powiodło się: brak miejsca na dysku (potrzeba 1 MB, wolne 0 MB)");
    EXPECT_EQ(std::filesystem::file_size(archive_file("g1")), 1000u);
    // The space is checked before the transfer, so a refused job sends no GET.
    EXPECT_TRUE(server_.requests("GET", "/files/g1.zip").empty());
  }
}

// The archive's unpacked size from its directory must fit where it is installed.
TEST_F(DownloadManagerTest, TheUnpackedSizeMustFitBeforeExtractionAndTheArchiveStays) {
  server_.add("g1.zip", {archive_});
  server_.start();
  // The reverse of the test above: the downloads folder has 1 TiB, other places 1000 bytes. The
  // download goes through and only the unpacked size, about 309 KB, fails to fit.
  free_space_ = [this](const std::filesystem::path& folder) -> std::optional<std::uint64_t> {
    return folder == paths_.downloads_dir ? std::uint64_t{1} << 40 : 1000;
  };
  JobWatcher& watcher = watchers_["g1"];
  const auto [success, message] = install(game("g1"), watcher);
  EXPECT_FALSE(success);
  EXPECT_NE(message.find("brak miejsca na dysku (potrzeba 1 MB, wolne 0 MB)"), std::string::npos)
      << message;
  // The complete archive is kept, so a later job can go on from it without another download once
  // there is room.
  EXPECT_EQ(std::filesystem::file_size(archive_file("g1")), archive_.size());
}

}  // namespace
}  // namespace zorvex
