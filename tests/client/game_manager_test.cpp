/*
 * Exercises GameManager over real HTTPS against a local FakeHttpsServer, and launches real child
 * processes from a temporary folder. The fixture's routes answer from replaceable Answer members
 * and log what arrives, so a test sets a reply, calls the manager, then checks the return value,
 * the request count and the captured console text. Server threads and the test thread share those
 * members, which is why the handlers and helpers take one mutex. Cache ages run on a ManualClock
 * that tests advance by hand, while process exits and monitor stops are measured in real time.
 */
#include "client/game_manager.h"
#include "core/time_text.h"
#include "net/http_client.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/fake_https_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <signal.h>

namespace zorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ConsoleCapture;
using testing::FakeHttpsServer;
using ::testing::ElementsAre;

// Reply of one fake route. Handlers read it at request time, so a later set() changes the next
// reply without registering the route again.
struct Answer {
  int status = 200;
  std::string body;
  std::string type = "application/json";
};

// Builds a catalogue body with ids g1 to g<count>, followed by one entry per extra name.
// games_json(10, {"Nowa"}) gives eleven entries, the last with id "new-Nowa".
std::string games_json(int count, const std::vector<std::string>& extra_names = {}) {
  nlohmann::ordered_json games = nlohmann::ordered_json::array();
  for (int i = 1; i <= count; ++i)
    games.push_back({{"id", "g" + std::to_string(i)}, {"name", "Gra " + std::to_string(i)}});
  for (const auto& name : extra_names) games.push_back({{"id", "new-" + name}, {"name", name}});
  return games.dump();
}

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    // Makes a handler bound by reference to one Answer member. Capturing the reference parameter
    // by reference is valid after this lambda returns, because it refers to the fixture's member
    // and not to the parameter.
    const auto answering = [this](Answer& answer) {
      return [this, &answer](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // The request is logged under the same lock that reads the answer, so a test's count and
        // the reply given for it belong together.
        seen_.push_back(req);
        res.status = answer.status;
        res.set_content(answer.body, answer.type.c_str());
      };
    };
    auto& routes = server_.routes();
    // httplib matches routes on the decoded path, so this pattern has to accept slashes: the user
    // name in UserNameTravelsAsOnePathSegment contains two once decoded.
    routes.Get(R"(/api/users/(.+)/library)", answering(library_answer_));
    routes.Post(R"(/api/users/([^/]+)/library)", answering(add_answer_));
    routes.Put(R"(/api/users/([^/]+)/library/([^/]+))", answering(change_answer_));
    // Status changes and removals share one answer, so a single set() covers both in the status
    // rule test.
    routes.Delete(R"(/api/users/([^/]+)/library/([^/]+))", answering(change_answer_));
    routes.Get("/games", answering(games_answer_));
    server_.start();
  }

  GameManager::Options options() {
    GameManager::Options o;
    o.api_url = server_.origin();
    o.headers = [] { return net::HeaderMap{{"Authorization", "Bearer sekret"}}; };
    // Asked through a callback rather than copied, so a test can change the signed-in user under
    // an existing manager.
    o.username = [this] {
      std::lock_guard lock(mutex_);
      return username_;
    };
    o.clock = &clock_;
    // Without the background thread the request counts come from the test's own calls alone. The
    // two monitor thread tests switch it on.
    o.start_monitor = false;
    return o;
  }

  void set(Answer& answer, Answer value) {
    std::lock_guard lock(mutex_);
    answer = std::move(value);
  }
  int requests() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(seen_.size());
  }
  // Returns a copy, so the caller can inspect it without the lock. At least one request must have
  // arrived, as back() on an empty vector is undefined.
  httplib::Request last_request() {
    std::lock_guard lock(mutex_);
    return seen_.back();
  }

  testing::TempDir dir_;
  Database db_{dir_ / "launcher.db"};
  testing::ManualClock clock_;
  std::mutex mutex_;
  // An empty optional stands for nobody being signed in.
  std::optional<std::string> username_ = "ala";
  Answer library_answer_{200, R"([{"gameId": "g1", "installed": false, "installPath": null}])"};
  Answer add_answer_{200, R"({"success": true})"};
  Answer change_answer_{200, "{}"};
  Answer games_answer_{200, games_json(10)};

  std::vector<httplib::Request> seen_;
  FakeHttpsServer server_;  // last: it stops before what its handlers use goes away
};

// Follows the request count through the cache's life: 1 for the first read, 2 for the forced
// refresh, 3 for the add's POST, 4 for the read after it, 5 once the age limit is reached.
TEST_F(GameManagerTest, LibraryIsCachedFor15SecondsAndDroppedAfterAnAdd) {
  GameManager manager(db_, options());
  const LibraryList first = manager.get_server_library();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].game_id, "g1");
  EXPECT_EQ(last_request().get_header_value("Authorization"), "Bearer sekret");

  clock_.advance(14s);
  EXPECT_EQ(manager.get_server_library(), first) << "the kept list itself, not a copy";
  EXPECT_EQ(requests(), 1);
  // A forced refresh with a changed answer: a new list, and the one a view still holds is as it
  // was.
  set(library_answer_, {200, R"([{"gameId": "g1"}, {"gameId": 2, "installed": true}])"});
  const LibraryList second = manager.get_server_library(true);
  EXPECT_EQ(requests(), 2);
  ASSERT_EQ(second->size(), 2u);
  // The server sent the number 2 as gameId; it is held as text.
  EXPECT_EQ((*second)[1].game_id, "2");
  EXPECT_TRUE((*second)[1].installed);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_FALSE((*first)[0].installed);

  const auto [added, answer] = manager.add_to_library_server("g2");
  EXPECT_TRUE(added);
  EXPECT_EQ(answer, nlohmann::ordered_json({{"success", true}}));
  EXPECT_EQ(nlohmann::json::parse(last_request().body), nlohmann::json({{"gameId", "g2"}}));
  manager.get_server_library();
  // The POST was request 3. No time has passed since the refresh, so request 4 can only come from
  // the add having dropped the cache.
  EXPECT_EQ(requests(), 4);

  clock_.advance(15s);  // the cache is stale exactly at its age limit
  manager.get_server_library();
  EXPECT_EQ(requests(), 5);
}

// Slashes in a user name must be escaped, or "a/../b" would turn into several path segments and
// address another resource. The check uses target, the raw form as sent, because httplib's path is
// already decoded.
TEST_F(GameManagerTest, UserNameTravelsAsOnePathSegment) {
  username_ = "a/../b";
  GameManager manager(db_, options());
  manager.get_server_library();
  ASSERT_EQ(requests(), 1);
  EXPECT_EQ(last_request().target, "/api/users/a%2F..%2Fb/library");
}

TEST_F(GameManagerTest, FailedRefreshKeepsTheLastListOrGivesNone) {
  // One case for each way to fail: an error status, a body that is not JSON, and valid JSON of the
  // wrong shape. The last two arrive with status 200, so the status alone does not make an answer
  // good.
  const struct {
    Answer failure;
    const char* line;
  } cases[] = {
      {{500, R"({"error": "x"})"}, "Błąd biblioteki: HTTP 500"},
      {{200, "<html>", "text/html"}, "Nieprawidłowa odpowiedź JSON: "},
      {{200, R"({"games": []})"}, "Nieprawidłowa odpowiedź JSON: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    set(library_answer_, {200, R"([{"gameId": "g1"}])"});
    // A new manager per case, so the list it falls back on is the one fetched just above and not a
    // leftover of the previous case.
    GameManager manager(db_, options());
    const LibraryList good = manager.get_server_library();
    ASSERT_EQ(good->size(), 1u);

    set(library_answer_, c.failure);
    ConsoleCapture console;
    // Compares the list handles, so the earlier list itself has to come back, not an equal one
    // built again.
    EXPECT_EQ(manager.get_server_library(true), good);
    EXPECT_TRUE(console.contains(c.line)) << console.joined();
    EXPECT_EQ(manager.fetch_server_library(true), good);

    // With nothing to fall back on, the two calls differ: get_server_library() turns the failure
    // into an empty list, while fetch_server_library() gives null so that a caller can tell them
    // apart.
    GameManager fresh(db_, options());
    EXPECT_TRUE(fresh.get_server_library()->empty());
    // Failure without any earlier list is not an empty library.
    EXPECT_EQ(fresh.fetch_server_library(), nullptr);
  }
  set(library_answer_, {200, "[]"});
  // The manager is a temporary that ends with this statement, so the list must stay usable without
  // it. A real empty answer is a non-null list, unlike the failure above.
  const LibraryList empty = GameManager(db_, options()).fetch_server_library();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->empty());

  auto unreachable = options();
  // Nothing is expected to listen on this port, so the call fails at connecting and has no HTTP
  // status to report.
  unreachable.api_url = "https://127.0.0.1:1";
  ConsoleCapture console;
  EXPECT_TRUE(GameManager(db_, unreachable).get_server_library()->empty());
  EXPECT_TRUE(console.contains("Błąd połączenia z serwerem biblioteki")) << console.joined();
}

// The user reads Polish; libcurl's English description goes to the console.
// Each user's last good answer lives on in library_cache.json, so the library shows offline;
// one user's list never stands in for another's.
TEST_F(GameManagerTest, TheLastGoodLibraryOfEachUserServesWhenTheServerIsGone) {
  GameManager::Options with_copy = options();
  with_copy.library_copy = dir_ / "library_cache.json";
  set(library_answer_, {200, R"([{"gameId": "g1", "installed": true, "installPath": "/gry/g1",
      "gameDetails": {"id": "g1", "name": "Gra", "price": "12.5"}}, 5, {"gameId": null}])"});
  // The managers for both users are temporaries. What the offline manager below knows about either
  // list can therefore come only from the file.
  const LibraryList answered = GameManager(db_, with_copy).get_server_library();
  username_ = "ola";
  set(library_answer_, {200, R"([{"gameId": "g7"}])"});
  GameManager(db_, with_copy).get_server_library();

  set(library_answer_, {503, R"({"error": "x"})"});
  ConsoleCapture console;
  // Starts with no list in memory while the server answers 503, so the disk copy is the one source
  // left.
  GameManager offline(db_, with_copy);
  const LibraryList of_ola = offline.get_server_library();
  ASSERT_EQ(of_ola->size(), 1u);
  EXPECT_EQ((*of_ola)[0].game_id, "g7");
  EXPECT_TRUE(console.contains("📁 Biblioteka z kopii na dysku (1 gier)")) << console.joined();
  username_ = "ala";
  // Read back as it was answered: the details with their defaults, an entry without an id kept.
  const LibraryList of_ala = offline.get_server_library();
  EXPECT_EQ(*of_ala, *answered);
  // Three elements were sent: the bare 5 is dropped as it is no object, and the object with a null
  // gameId stays with an empty id, which leaves two.
  ASSERT_EQ(of_ala->size(), 2u);
  EXPECT_EQ((*of_ala)[0].install_path, "/gry/g1");
  ASSERT_NE((*of_ala)[0].details, nullptr);
  EXPECT_EQ((*of_ala)[0].details->price(), 12.5);
  EXPECT_EQ((*of_ala)[0].details->name(), "Gra");
  EXPECT_EQ((*of_ala)[1].game_id, "");
  // This user never had a good answer, so there is nothing to show, although the file holds lists
  // of two others.
  username_ = "ela";
  EXPECT_TRUE(offline.get_server_library()->empty());

  // Without a copy, the memory of one user's list is not another's either.
  GameManager::Options memory_only = options();
  username_ = "ala";
  set(library_answer_, {200, R"([{"gameId": "g1"}])"});
  GameManager manager(db_, memory_only);
  manager.get_server_library();
  set(library_answer_, {503, "{}"});
  username_ = "ola";
  // The list of "ala" is zero seconds old on the manual clock and would count as fresh, so its
  // owner has to be checked as well as its age.
  EXPECT_TRUE(manager.get_server_library()->empty());
}

// A failed connection gives the caller a Polish sentence in place of the server's answer, and the
// console gets its own line.
TEST_F(GameManagerTest, AddWithoutAServerTellsWhyInPolish) {
  ConsoleCapture console;
  GameManager::Options refused = options();
  refused.api_url = "https://127.0.0.1:1";
  GameManager manager(db_, refused);
  const auto [added, result] = manager.add_to_library_server("g2");
  EXPECT_FALSE(added);
  EXPECT_EQ(result, "Błąd połączenia: Brak połączenia z internetem. Sprawdź połączenie.");
  EXPECT_TRUE(console.contains("⚠️ Błąd dodawania do biblioteki: ")) << console.joined();
}

TEST_F(GameManagerTest, AddCountsOnlyStatus200) {
  // The message depends on the body: an "error" text is passed on, JSON without one becomes "HTTP
  // 201", and a body that is not JSON becomes "Błąd HTTP 409".
  const struct {
    Answer answer;
    nlohmann::ordered_json expected;
  } cases[] = {
      {{201, R"({"ok": true})"}, "HTTP 201"},
      {{409, R"({"error": "Gra już jest w bibliotece"})"}, "Gra już jest w bibliotece"},
      {{409, "Conflict", "text/plain"}, "Błąd HTTP 409"},
  };
  for (const auto& c : cases) {
    set(add_answer_, c.answer);
    GameManager manager(db_, options());
    manager.get_server_library();
    const auto [added, result] = manager.add_to_library_server("g2");
    EXPECT_FALSE(added);
    EXPECT_EQ(result, c.expected);
    // Counted after the library read and the POST. If the failed add had dropped the cache, the
    // next read would raise the count by one.
    const int before = requests();
    manager.get_server_library();
    EXPECT_EQ(requests(), before) << "a failed add keeps the cache";
  }

  // A 200 with a body that cannot be read: the game was added, so the cache goes all the same.
  set(add_answer_, {200, "ok", "text/plain"});
  GameManager manager(db_, options());
  manager.get_server_library();
  const auto [added, result] = manager.add_to_library_server("g2");
  // The caller still hears of a failure, since there is no answer to hand over. The dropped cache
  // is what brings the added game into view on the next read.
  EXPECT_FALSE(added);
  EXPECT_EQ(result, "Błąd połączenia: nieprawidłowa odpowiedź serwera");
  const int before = requests();
  manager.get_server_library();
  EXPECT_EQ(requests(), before + 1);
}

// Removal and status change judge the same reply differently: a 204 fails the first and passes the
// second.
TEST_F(GameManagerTest, RemoveAndStatusChangeFollowTheirStatusRules) {
  GameManager manager(db_, options());
  EXPECT_TRUE(manager.remove_from_library_server("g1"));
  EXPECT_EQ(last_request().method, "DELETE");
  EXPECT_EQ(last_request().target, "/api/users/ala/library/g1");

  set(change_answer_, {204, ""});
  EXPECT_FALSE(manager.remove_from_library_server("g1"));  // only 200 counts
  EXPECT_TRUE(manager.update_install_status("g1", true, "/gry/g1"));  // any 2xx counts
  EXPECT_EQ(last_request().method, "PUT");
  EXPECT_EQ(nlohmann::json::parse(last_request().body),
            nlohmann::json({{"installed", true}, {"installPath", "/gry/g1"}}));
  // Called without a path, the request carries installPath as an explicit null rather than leaving
  // the key out.
  EXPECT_TRUE(manager.update_install_status("g1", false));
  EXPECT_EQ(nlohmann::json::parse(last_request().body),
            nlohmann::json({{"installed", false}, {"installPath", nullptr}}));

  set(change_answer_, {404, R"({"error": "brak"})"});
  ConsoleCapture console;
  EXPECT_FALSE(manager.remove_from_library_server("g1"));
  EXPECT_FALSE(manager.update_install_status("g1", true, "/gry/g1"));
  // ElementsAre wants exactly these lines, so the failed removal prints one and the failed status
  // change prints none.
  EXPECT_THAT(console.lines(), ElementsAre("Błąd usuwania gry g1: HTTP 404"));
}

// Each of the four calls gives its failure value before anything reaches the network, which the
// final count of zero shows.
TEST_F(GameManagerTest, WithoutSignedInUserNothingIsSent) {
  username_.reset();
  GameManager manager(db_, options());
  EXPECT_TRUE(manager.get_server_library()->empty());
  EXPECT_EQ(manager.add_to_library_server("g1"),
            std::make_pair(false, nlohmann::ordered_json("Zaloguj się")));
  EXPECT_FALSE(manager.remove_from_library_server("g1"));
  EXPECT_FALSE(manager.update_install_status("g1", true, "/x"));
  EXPECT_EQ(requests(), 0);
}

TEST(GameManagerErrors, ExtractErrorReadsTheBody) {
  // Only a JSON object with an "error" field supplies its own text. Other valid JSON, such as the
  // array ["error"], gives "HTTP 400"; an empty or plain text body gives the "Błąd HTTP" form.
  const struct {
    long status;
    const char* body;
    const char* expected;
  } cases[] = {
      {400, R"({"error": "Zła nazwa"})", "Zła nazwa"},
      {400, R"({"message": "inne"})", "HTTP 400"},
      {400, R"(["error"])", "HTTP 400"},
      {500, "", "Błąd HTTP 500"},
      {502, "Bad Gateway", "Błąd HTTP 502"},
  };
  for (const auto& c : cases) {
    net::Response response;
    response.status = c.status;
    response.body = c.body;
    EXPECT_EQ(GameManager::_extract_error(response), c.expected) << c.body;
  }
}

// Calls the check directly on the test thread, so reported needs no lock and each step is complete
// when the call returns.
TEST_F(GameManagerTest, MonitorReportsOnlyGamesThatAppearLaterAndEachOnce) {
  std::vector<std::vector<std::string>> reported;
  auto o = options();
  o.on_new_games = [&](const std::vector<GameRecord>& games) {
    std::vector<std::string> ids;
    for (const auto& game : games) ids.push_back(game.id());
    reported.push_back(ids);
  };
  GameManager manager(db_, o);

  {
    ConsoleCapture console;
    // The first check only records what is already in the store. Without that baseline, all ten
    // games would be announced as new at the first start.
    manager._check_new_store_games();
    EXPECT_THAT(console.lines(), ElementsAre("📚 Znanych gier: 10"));
    EXPECT_TRUE(reported.empty());
  }
  // The catalogue request goes out without the login header, although options() supplies one for
  // the library calls.
  EXPECT_FALSE(last_request().has_header("Authorization"));

  set(games_answer_, {200, games_json(10, {"Nowa"})});
  manager._check_new_store_games();  // within 15 s: the cached list, nothing new
  EXPECT_EQ(requests(), 1);
  EXPECT_TRUE(reported.empty());

  clock_.advance(15s);
  {
    ConsoleCapture console;
    manager._check_new_store_games();
    EXPECT_THAT(console.lines(),
                ElementsAre("🆕 Nowe gry: ['Nowa']", "🆕 Nowe gry w sklepie: Nowa"));
  }
  EXPECT_EQ(reported, (std::vector<std::vector<std::string>>{{"new-Nowa"}}));

  // Seen again, gone, back again: never reported a second time.
  for (const auto& body : {games_json(10, {"Nowa"}), games_json(10), games_json(10, {"Nowa"})}) {
    set(games_answer_, {200, body});
    // Moves past the catalogue's 15 s memory each time; otherwise the new body would not be
    // fetched and the loop would prove nothing.
    clock_.advance(15s);
    manager._check_new_store_games();
  }
  EXPECT_EQ(reported.size(), 1u);

  // A failing catalogue falls back to the last list and reports nothing.
  set(games_answer_, {503, "{}"});
  clock_.advance(15s);
  ConsoleCapture console;
  manager._check_new_store_games();
  EXPECT_THAT(console.lines(), ElementsAre("⚠️ Błąd pobierania sklepu: HTTP 503"));
  const auto status = manager.get_monitoring_status();
  // Ten games from the baseline plus "Nowa" make eleven. The baseline counts as notified too, and
  // cache_size is still eleven because the 503 left the last good list in place.
  EXPECT_EQ(status.known_games, 11u);
  EXPECT_EQ(status.notified_games, 11u);
  EXPECT_EQ(status.cache_size, 11u);
  EXPECT_EQ(status.check_interval, 15);
}

TEST_F(GameManagerTest, MonitorThreadChecksAtOnceAndStopsAtOnce) {
  auto o = options();
  o.start_monitor = true;
  // Declared before the manager so that it catches the lines printed during construction. It is
  // optional so that a second capture can replace it midway.
  std::optional<ConsoleCapture> console(std::in_place);
  GameManager manager(db_, o);
  EXPECT_TRUE(manager.get_monitoring_status().active);
  while (!console->contains("📚 Znanych gier: 10")) std::this_thread::yield();
  // The count must be in place by the time its console line can be seen, since the loop above
  // waits for nothing else.
  EXPECT_EQ(manager.get_monitoring_status().known_games, 10u);
  for (const char* line : {"🔄 Monitorowanie sklepu uruchomione (co 15s)",
                           "✅ GameManager z monitoringiem nowych gier (co 15s)"})
    EXPECT_TRUE(console->contains(line)) << line;

  // Destroys the first capture and starts an empty one, so the exact list below holds only what
  // stopping and restarting print.
  console.emplace();
  const auto before = std::chrono::steady_clock::now();
  manager.stop_monitoring();
  // Measured on the real clock: a stop that slept out the 15 s interval would exceed this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_FALSE(manager.get_monitoring_status().active);
  // Restarted within the catalogue's 15 s memory: its first check asks nobody and finds nothing.
  manager.restart_monitoring();
  EXPECT_TRUE(manager.get_monitoring_status().active);
  EXPECT_THAT(console->lines(), ElementsAre("🛑 Monitorowanie sklepu zatrzymane",
                                            "🔄 Monitorowanie sklepu uruchomione (co 15s)",
                                            "🔄 Monitorowanie sklepu zrestartowane"));
}

TEST_F(GameManagerTest, StoppingTheMonitorEndsACheckThatWaitsForTheServer) {
  FakeHttpsServer slow;
  std::mutex mutex;
  std::condition_variable changed;
  // Both flags are guarded by the local mutex: asked tells the test that the request has arrived,
  // released lets the handler finish.
  bool asked = false;
  bool released = false;
  slow.routes().Get("/games", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    asked = true;
    changed.notify_all();
    // Holds the answer back until released. The 30 s bound keeps a test that ends early from
    // blocking the server thread for good.
    changed.wait_for(lock, 30s, [&] { return released; });
    res.set_content("[]", "application/json");
  });
  slow.start();

  auto o = options();
  o.api_url = slow.origin();
  o.start_monitor = true;
  GameManager manager(db_, o);
  {
    std::unique_lock lock(mutex);
    // Waits until the request is inside the handler. Stopping earlier might catch the monitor
    // before its call and miss the case under test.
    changed.wait(lock, [&] { return asked; });
  }
  const auto before = std::chrono::steady_clock::now();
  manager.stop_monitoring();
  // Well short of the 10 s read time-out that a stop waiting for the answer would take.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
  {
    std::lock_guard lock(mutex);
    // Lets the handler return now, so the slow server's thread does not sit out the 30 s.
    released = true;
  }
  changed.notify_all();
}

// ---- finding and launching executables ----

void touch(const fs::path& path, const std::string& text = "",
           fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  // The stream below does not create folders, so the parents have to exist first.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  // Replaces the whole mode after writing, so the result does not depend on the umask. By default
  // the file has no execute bit.
  fs::permissions(path, perms);
}

TEST(FindExecutable, LooksTwoLevelsDeepInNameOrder) {
  // Expected paths are relative to the searched folder. "a/b/game.exe" lies one level too deep;
  // "GAME.EXE" matches regardless of case and keeps its spelling; of zeta, alpha and mid the first
  // by name wins; and "a", which holds no match, is passed over for "b/y.exe".
  const struct {
    std::vector<std::string> files;
    std::optional<std::string> expected;
  } cases[] = {
      {{"game.exe", "tools/setup.exe"}, "game.exe"},
      {{"bin/game.exe", "readme.txt"}, "bin/game.exe"},
      {{"a/b/game.exe"}, std::nullopt},
      {{"GAME.EXE"}, "GAME.EXE"},
      {{"zeta.exe", "alpha.exe", "mid.exe"}, "alpha.exe"},
      {{"z/x.exe", "b/y.exe", "a/notes.txt"}, "b/y.exe"},
      {{"folder.exe/inner.txt", "real/run.exe"}, "real/run.exe"},  // a folder named *.exe
      {{"game.exe.txt", "game.ex"}, std::nullopt},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    // These files are not executable, so the search goes by name and type and leaves the
    // permission to the launch.
    for (const auto& file : c.files) touch(dir / file);
    std::error_code error;
    const auto found = GameManager::_find_executable(dir.path(), error);
    EXPECT_FALSE(error);
    EXPECT_EQ(found, c.expected ? std::optional(dir / *c.expected) : std::nullopt)
        << ::testing::PrintToString(c.files);
  }

  testing::TempDir dir;
  std::error_code error;
  // A folder that cannot be read sets the error, whereas a folder without a match gives no result
  // and a clear error. The caller can tell the two apart.
  EXPECT_FALSE(GameManager::_find_executable(dir / "brak", error));
  EXPECT_TRUE(error);
}

// Gives an empty string when the file cannot be opened.
std::string read_text(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The shell scripts posing as games need reading as well as executing, because the interpreter
// opens the file itself.
constexpr fs::perms EXECUTABLE = fs::perms::owner_all;

TEST_F(GameManagerTest, LaunchStartsTheGameInItsFolderAndNoticesItsExit) {
  const fs::path folder = dir_ / "Games" / "g1";
  // The script writes to a relative path, so where.txt lands in bin only if the process was
  // started in the executable's own folder, not in the install folder.
  touch(folder / "bin" / "game.exe", "#!/bin/sh\npwd > where.txt\n", EXECUTABLE);
  touch(folder / "readme.txt");
  db_.save_installed_game("g1", folder.string(), "1.0");

  GameManager manager(db_, options());
  EXPECT_EQ(manager.get_local_install_path("g1"), folder.string());
  EXPECT_FALSE(manager.get_local_install_path("g9"));
  EXPECT_FALSE(manager.is_game_running("g1"));
  EXPECT_EQ(manager.launch_game("g1", folder), std::make_pair(true, std::string("Uruchomiono")));
  ASSERT_TRUE(manager.running_games().contains("g1"));
  // Kept for after the exit, when the process table is asked about it.
  const pid_t pid = manager.running_games().find("g1")->second.process.pid();

  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The child is a real process, so this polls in real time with a deadline; the manual clock has
  // no influence on it.
  while (manager.is_game_running("g1") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(manager.is_game_running("g1"));
  EXPECT_TRUE(manager.running_games().contains("g1"));  // kept, with its exited process
  // Signal 0 sends nothing and only asks whether the process exists. A zombie would still be found
  // and give 0, so ESRCH shows that its exit status was collected.
  EXPECT_EQ(::kill(pid, 0), -1);  // reaped, not a zombie
  EXPECT_EQ(errno, ESRCH);
  // The temporary folder may be reached through a symbolic link, so the path is resolved before
  // the comparison. The newline comes from pwd.
  EXPECT_EQ(read_text(folder / "bin" / "where.txt"), fs::canonical(folder / "bin").string() + "\n");

  const auto record = db_.get_installed_game("g1");
  ASSERT_TRUE(record);
  // The time comes from the injected clock, which has not moved, so the texts can be compared
  // exactly.
  EXPECT_EQ(record->last_played, iso_local(clock_.now()));
}

TEST_F(GameManagerTest, LaunchFailuresLeaveNoRunningEntry) {
  touch(dir_ / "deep" / "a" / "b" / "game.exe", "#!/bin/sh\n", EXECUTABLE);
  // Written without an execute bit: the search finds the file, and starting it is what fails.
  touch(dir_ / "locked" / "game.exe", "#!/bin/sh\n");
  // A missing folder and an empty path share one message. An existing folder whose .exe lies too
  // deep gets another, and a file that is found but may not be started a third.
  const struct {
    fs::path folder;
    const char* message;
  } cases[] = {
      {dir_ / "brak", "Nie znaleziono pliku wykonywalnego"},
      {"", "Nie znaleziono pliku wykonywalnego"},
      {dir_ / "deep", "Nie znaleziono pliku .exe"},
      {dir_ / "locked", "Brak uprawnień do uruchomienia"},
  };
  GameManager manager(db_, options());
  for (const auto& c : cases) {
    EXPECT_EQ(manager.launch_game("g1", c.folder), std::make_pair(false, std::string(c.message)))
        << c.folder;
    EXPECT_FALSE(manager.is_game_running("g1"));
    // No entry may be left behind, or a game that never started would still be listed.
    EXPECT_TRUE(manager.running_games().empty());
  }
}

TEST_F(GameManagerTest, LastPlayedFailureDoesNotFailTheLaunch) {
  touch(dir_ / "g1" / "game.exe", "#!/bin/sh\n", EXECUTABLE);
  GameManager manager(db_, options());
  // Takes the file away after db_ was set up, so that recording the play time fails while the
  // start itself succeeds. The failure reaches the console and not the return value.
  fs::remove(dir_ / "launcher.db");
  ConsoleCapture console;
  EXPECT_TRUE(manager.launch_game("g1", dir_ / "g1").first);
  EXPECT_TRUE(console.contains("Błąd aktualizacji last_played: ")) << console.joined();
}

}  // namespace
}  // namespace zorvex
