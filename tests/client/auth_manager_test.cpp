/*
 * Drives sign-in, registration, token restore, refresh and sign-out of AuthManager against a
 * loopback HTTPS server. A test sets the answer for a path, calls the manager, then compares the
 * result, the console lines, the stored setting and the shared current user. The fixture's handler
 * runs outside the test's thread, so recorded requests, answers and the hold flag are guarded by
 * one mutex. Managers made within a test share one database and one manual clock, so a second
 * manager plays the next start of the program.
 */
#include "client/auth_manager.h"
#include "client/shared_state.h"
#include "core/time_text.h"
#include "core/version.h"
#include "net/http_client.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/fake_https_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::ConsoleCapture;
using testing::FakeHttpsServer;

constexpr const char* PASSWORD = "tajne-hasło-123";

// One answer of the fake account server.
struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// A loopback port where nothing listens: connections are refused.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the system choose a free one, and getsockname then writes the chosen port
  // back into this struct.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A loopback listener that takes TCP connections into its backlog and never speaks TLS, so a
// client's connection is never completed.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  int port_ = 0;
};

class AuthManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    // The current user is shared by the whole process, so one left by an earlier test has to go
    // first.
    set_current_user(std::nullopt);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      // A unique_lock is needed because the wait below gives the mutex up while a request is held;
      // otherwise the test could neither read the requests nor clear hold_.
      std::unique_lock lock(mutex_);
      // Recorded before the wait, so a request that is still held already shows up in requests().
      requests_.push_back(req);
      release_.wait(lock, [this] { return !hold_; });
      // A path without a set answer gets a default one here: status 200, an empty body and the
      // JSON content type.
      const Answer& answer = answers_[req.path];
      res.status = answer.status;
      res.set_content(answer.body, answer.content_type);
    };
    for (const char* path : {"/api/auth/login", "/api/auth/register", "/api/auth/refresh"})
      server_.routes().Post(path, handler);
    server_.routes().Get("/api/auth/verify", handler);
    server_.start();
  }

  void TearDown() override {
    {
      // Changing hold_ under the mutex keeps a handler from missing the wake-up between its check
      // and its wait.
      std::lock_guard lock(mutex_);
      hold_ = false;
    }
    release_.notify_all();
    // Has to happen here and not be left to the destructors: mutex_, release_ and answers_ are
    // declared after server_, so they are destroyed before it while a handler could still use
    // them.
    server_.stop();
    set_current_user(std::nullopt);
  }

  void answer(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
  }
  void hold_answers() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  // Returns a copy, so the caller can look through it without the lock while handlers add more.
  std::vector<httplib::Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void forget_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

  // An empty origin means the fake server. Each call builds a fresh manager over the same
  // launcher.db, home folder and clock, so only what was stored carries over from one to the next.
  std::unique_ptr<AuthManager> make(std::string origin = {}, AuthManager::Timeouts auth = AuthManager::AUTH_TIMEOUTS) {
    AuthManager::Options options{home_ / "launcher.db", origin.empty() ? server_.origin() : origin,
                                 home_.path(), &clock_};
    options.auth_timeouts = auth;
    return std::make_unique<AuthManager>(options);
  }

  std::string stored_setting() { return Database(home_ / "launcher.db").get_setting("auth_token", "<none>"); }
  void store_setting(const std::string& text) { Database(home_ / "launcher.db").set_setting("auth_token", text); }

  // A signed-in user as a previous start left it.
  void sign_in_earlier(const std::string& token = "stored-token-abc") {
    // The token is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    answer("/api/auth/login", {200, R"({"token": ")" + token + R"(", "user": {"id": 42}})"});
    // The manager lives only for this statement; what remains of the sign-in is the database
    // record and the shared user.
    ASSERT_TRUE(make()->login("ala", PASSWORD).success);
    // Login also set the shared user. Clearing it and the recorded requests leaves just the stored
    // record, and lets the test count its own requests from zero.
    set_current_user(std::nullopt);
    forget_requests();
  }

  testing::TempDir home_;
  testing::ManualClock clock_;
  FakeHttpsServer server_;
  std::mutex mutex_;
  std::condition_variable release_;
  bool hold_ = false;
  std::map<std::string, Answer> answers_;
  std::vector<httplib::Request> requests_;
};

TEST_F(AuthManagerTest, LoginAnswersAreReadAsTheServerMeantThem) {
  struct Case {
    const char* name;
    Answer answer;
    bool success;
    std::string message;  // failure text, or the token kept on success
    // Kept as JSON so that the number 7 and the text "u2" must each keep their type; the empty
    // text is what a JSON answer without any id gives.
    ordered_json user_id = "";
  };
  // The rows fix the order in which fields are tried: an empty "token" gives way to "accessToken",
  // and "error" wins over "message". A plain text body is itself the token from 11 characters on,
  // with user id "1", so "abcdefghijk" passes and "abcdefghij" does not; blanks or a line break
  // rule it out at any length. In the last row the JSON escape decodes to a character that
  // reverses the text direction, and it must be gone from the message shown.
  const Case cases[] = {
      {"token", {200, R"({"token": "tok-1", "user": {"id": 7}})"}, true, "tok-1", 7},
      {"accessToken", {200, R"({"accessToken": "tok-2", "user": {"userId": "u2"}})"}, true, "tok-2", "u2"},
      {"access_token", {200, R"({"access_token": "tok-3", "user": {"_id": "m3"}})"}, true, "tok-3", "m3"},
      {"empty token falls through", {200, R"({"token": "", "accessToken": "tok-4"})"}, true, "tok-4"},
      {"bare token of 11", {200, "abcdefghijk", "text/plain"}, true, "abcdefghijk", "1"},
      {"bare token of 10", {200, "abcdefghij", "text/plain"}, false, "Nieprawidłowa odpowiedź serwera: 200"},
      {"blanks are no token", {200, "                  ", "text/plain"}, false, "Nieprawidłowa odpowiedź serwera: 200"},
      {"no token", {200, R"({"user": {"id": 1}})"}, false, "Brak tokena w odpowiedzi serwera"},
      {"403 with message", {403, R"({"message": "Konto zablokowane"})"}, false, "Konto zablokowane"},
      {"error before message", {401, R"({"error": "Złe hasło", "message": "x"})"}, false, "Złe hasło"},
      {"status only", {500, "{}"}, false, "Błąd logowania: 500"},
      {"page instead of JSON", {502, "<html>Bad Gateway</html>", "text/html"}, false,
       "Nieprawidłowa odpowiedź serwera: 502"},
      {"captive portal page", {200, "<!DOCTYPE html><title>Wi-Fi</title>", "text/html"}, false,
       "Nieprawidłowa odpowiedź serwera: 200"},
      {"bare text with a line break", {200, "abcdefghijk\r\nX-Admin: 1", "text/plain"}, false,
       "Nieprawidłowa odpowiedź serwera: 200"},
      {"bare text with blanks", {200, "Witaj w sieci hotelowej", "text/plain"}, false,
       "Nieprawidłowa odpowiedź serwera: 200"},
      {"reversing controls in a message", {403, R"({"message": "\u202Eexe.live"})"}, false,
       "exe.live"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the user of an earlier successful row would still be there when a failing row
    // expects none.
    set_current_user(std::nullopt);
    answer("/api/auth/login", c.answer);
    ConsoleCapture console;
    auto auth = make();
    const AuthResult result = auth->login("  ala  ", PASSWORD);
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(auth->is_logged_in(), c.success);
    if (c.success) {
      EXPECT_EQ(auth->current()->token, c.message);
      EXPECT_EQ(auth->current()->user_id, c.user_id);
      EXPECT_EQ(auth->current()->username, "ala");
      EXPECT_EQ(current_user()->token, c.message);
      // A plain text token reaches the caller wrapped as an object with a "token" field, while a
      // JSON body is passed on whole.
      const bool bare = c.answer.content_type == "text/plain";
      EXPECT_EQ(result.answer, (bare ? ordered_json{{"token", c.message}} : ordered_json::parse(c.answer.body)));
    } else {
      EXPECT_EQ(result.message, c.message);
      EXPECT_FALSE(current_user());
    }
    EXPECT_TRUE(console.contains("📤 Próba logowania: ala"));
    EXPECT_TRUE(console.contains(fmt::format("📥 Status: {}", c.answer.status)));
    EXPECT_FALSE(console.contains(PASSWORD));
    // On success c.message holds the token, which must stay off the console; on failure it is just
    // the error text.
    if (c.success) EXPECT_FALSE(console.contains(c.message));
  }
  // Every row sends the same credentials, so the last request stands for all. The name arrives
  // without the blanks typed around it.
  const auto sent = requests().back();
  EXPECT_EQ(ordered_json::parse(sent.body), (ordered_json{{"username", "ala"}, {"password", PASSWORD}}));
  EXPECT_EQ(sent.get_header_value("User-Agent"), "ZorvexLauncher/" + std::string(VERSION));
  EXPECT_EQ(sent.get_header_value("Accept"), "application/json");
  EXPECT_EQ(sent.get_header_value("Content-Type"), "application/json");
}

TEST_F(AuthManagerTest, CallsThatGetNoAnswerSayWhy) {
  SilentListener silent;
  hold_answers();  // the fake server sits on every request: a read time-out
  struct Case {
    const char* name;
    std::string origin;
    std::string message;
  };
  // Each row stops one stage later: no TCP connection, a TCP connection without TLS, and a full
  // connection without a reply. Each stage has its own text.
  const Case cases[] = {
      {"refused", "https://127.0.0.1:" + std::to_string(closed_port()),
       "Brak połączenia z internetem. Sprawdź połączenie."},
      {"no handshake", silent.origin(), "Brak połączenia z serwerem (timeout). Sprawdź internet."},
      {"no answer", server_.origin(), "Serwer nie odpowiada (read timeout). Spróbuj ponownie."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Short limits replace AUTH_TIMEOUTS, so the rows that wait for a time-out finish quickly.
    auto auth = make(c.origin, {300ms, 1000ms});
    EXPECT_EQ(auth->login("ala", PASSWORD).message, c.message);
    EXPECT_FALSE(auth->is_logged_in());
  }
  // Registration shares the texts; one kind shows that it uses them.
  EXPECT_EQ(make(cases[0].origin)->register_user("ala", PASSWORD).message, cases[0].message);

  ConsoleCapture console;
  // An ftp origin fits none of the failures above, so the user gets the general text; the console
  // line differs between login and registration.
  auto auth = make("ftp://127.0.0.1:1");
  const auto login = auth->login("ala", PASSWORD);
  EXPECT_EQ(login.message, "Błąd: Nieoczekiwany błąd połączenia");
  EXPECT_TRUE(console.contains("❌ Błąd logowania: "));
  EXPECT_EQ(auth->register_user("ala", PASSWORD).message, "Błąd: Nieoczekiwany błąd połączenia");
  EXPECT_TRUE(console.contains("❌ Błąd rejestracji: "));
}

TEST_F(AuthManagerTest, IncompleteInputIsRefusedWithoutARequest) {
  auto auth = make();
  EXPECT_EQ(auth->login("   ", PASSWORD).message, "Wypełnij wszystkie pola");
  EXPECT_EQ(auth->login("ala", "").message, "Wypełnij wszystkie pola");
  EXPECT_EQ(auth->register_user("ala", "").message, "Wypełnij wszystkie pola");
  // "ąbć" has 3 characters but takes 5 bytes in UTF-8, so the refusal shows that the minimum of 4
  // counts characters.
  EXPECT_EQ(auth->register_user("ala", "ąbć").message, "Hasło musi mieć min. 4 znaki");
  EXPECT_TRUE(requests().empty());
}

TEST_F(AuthManagerTest, RegistrationAnswers) {
  struct Case {
    const char* name;
    Answer answer;
    bool success;
    // Separate from success, because an account can be created by an answer that brings no token,
    // and then nobody is signed in.
    bool signed_in;
    std::string message;
  };
  // Unlike login, a refused registration shows only the "error" field: the 400 row has a "message"
  // of "x" and still gets the text with the status.
  const Case cases[] = {
      {"with token", {200, R"({"token": "reg-tok", "userId": 9})"}, true, true, ""},
      {"without token", {200, R"({"message": "Konto utworzone"})"}, true, false, ""},
      {"refused", {409, R"({"error": "Nazwa zajęta"})"}, false, false, "Nazwa zajęta"},
      {"status only", {400, R"({"message": "x"})"}, false, false, "Błąd serwera: 400"},
      {"page instead of JSON", {500, "<html/>", "text/html"}, false, false, "Błąd serwera: 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_current_user(std::nullopt);
    answer("/api/auth/register", c.answer);
    auto auth = make();
    const AuthResult result = auth->register_user(" nowy ", "hasło", "  nowy@example.com ");
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(auth->is_logged_in(), c.signed_in);
    EXPECT_EQ(current_user().has_value(), c.signed_in);
    // The id is taken from the top level of the answer here, where the login rows have it inside
    // "user".
    if (c.signed_in) EXPECT_EQ(auth->get_user_id(), 9);
  }
  EXPECT_EQ(ordered_json::parse(requests().back().body),
            (ordered_json{{"username", "nowy"}, {"password", "hasło"}, {"email", "nowy@example.com"}}));

  // Plain text of 15 characters without blanks would do as a token at login, but registration has
  // to refuse it. As it may still be a token, the error text must not repeat it.
  answer("/api/auth/register", {200, "bare-token-text", "text/plain"});
  const auto result = make()->register_user("nowy", "hasło");
  EXPECT_FALSE(result.success);
  EXPECT_TRUE(result.message.starts_with("Błąd: "));
  EXPECT_EQ(result.message.find("bare-token-text"), std::string::npos);
}

TEST_F(AuthManagerTest, SavedRecordKeepsTheTokenProtectedAndRestoresIt) {
  // Starts before the sign-in, so the last check of this test covers the console output of both
  // saving and restoring.
  ConsoleCapture console;
  sign_in_earlier("secret-token-xyz");
  const std::string stored = stored_setting();
  EXPECT_EQ(stored.find("secret-token-xyz"), std::string::npos);
  // Only the token is encrypted, marked by its prefix; the name, id and times stay readable in the
  // record.
  const auto record = ordered_json::parse(stored);
  EXPECT_TRUE(record["token"].get<std::string>().starts_with("enc:v1:"));
  EXPECT_EQ(record["username"], "ala");
  EXPECT_EQ(record["userId"], 42);
  // The expiry is five hours after the time of saving. Should saved_at not parse, value() throws
  // and the test fails, instead of two empty results comparing equal.
  EXPECT_EQ(parse_iso_local(record["expires_at"].get<std::string>()),
            parse_iso_local(record["saved_at"].get<std::string>()).value() + 5h);
  EXPECT_TRUE(console.contains("✅ Token zapisany pomyślnie!"));
  EXPECT_TRUE(console.contains("   ⏰ Ważny do: " + record["expires_at"].get<std::string>()));

  answer("/api/auth/verify", {200, R"({"username": "Ala z serwera"})"});
  // Building the manager is enough to find the record and print the stored name "ala"; the name
  // from the server appears only once load_token has verified the token.
  auto auth = make();
  EXPECT_TRUE(console.contains("✅ Znaleziono token w bazie: ala"));
  const auto restored = auth->load_token();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->token, "secret-token-xyz");
  EXPECT_EQ(requests().at(0).get_header_value("Authorization"), "Bearer secret-token-xyz");
  EXPECT_EQ(requests().at(0).get_header_value("User-Agent"), "ZorvexLauncher/" + std::string(VERSION));
  EXPECT_TRUE(console.contains("   👤 Użytkownik: Ala z serwera"));
  EXPECT_TRUE(auth->is_logged_in());
  EXPECT_TRUE(auth->is_auth_state_changed());
  EXPECT_EQ(current_user()->token, "secret-token-xyz");

  const net::HeaderMap headers = auth->get_headers();
  EXPECT_EQ(headers.get("Authorization"), "Bearer secret-token-xyz");
  EXPECT_EQ(headers.get("Content-Type"), "application/json");
  EXPECT_EQ(headers.get("User-Agent"), "ZorvexLauncher/" + std::string(VERSION));
  EXPECT_FALSE(console.contains("secret-token-xyz"));
}

// Only a 401 ends the stored sign-in. A 500 or an unreachable server says nothing about the token,
// so the user stays signed in.
TEST_F(AuthManagerTest, StoredSignInAtStartEndsOnlyOnRejection) {
  struct Case {
    const char* name;
    std::optional<Answer> verify;  // none: the server cannot be reached
    bool kept;
    const char* line;
  };
  const Case cases[] = {
      {"verified", Answer{200, "{}"}, true, "✅ Token zweryfikowany pomyślnie!"},
      {"server error", Answer{500, "{}"}, true, "⚠️ Odpowiedź serwera: 500"},
      {"rejected", Answer{401, R"({"error": "expired"})"}, false, "❌ Token nieprawidłowy (401) - wymagane logowanie"},
      {"unreachable", std::nullopt, true, "⚠️ Brak połączenia z serwerem - używam tokena offline"},
  };
  // The check sent ahead (as the program's start does) ends the same as one sent by load_token.
  for (const bool ahead : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (ahead ? ", sent ahead" : ""));
    // Repeated in every round, because the rejected row removes the record that the next one
    // needs.
    sign_in_earlier();
    if (c.verify) answer("/api/auth/verify", *c.verify);
    ConsoleCapture console;
    auto auth = make(c.verify ? server_.origin() : "https://127.0.0.1:" + std::to_string(closed_port()));
    if (ahead) {
      // The constructor has already printed lines, so the output is compared before and after: the
      // early check itself must stay silent.
      const auto before = console.lines();
      auth->begin_token_check();
      EXPECT_EQ(console.lines(), before);
    }
    const auto restored = auth->load_token();
    // Exactly one request even when the check was sent ahead, so load_token has to use that answer
    // and not ask again. The unreachable row points at a closed port, and the fake server sees
    // nothing.
    EXPECT_EQ(requests().size(), c.verify ? 1u : 0u);
    forget_requests();
    EXPECT_TRUE(console.contains(c.line));
    EXPECT_EQ(restored.has_value(), c.kept);
    EXPECT_EQ(auth->is_logged_in(), c.kept);
    EXPECT_EQ(current_user().has_value(), c.kept);
    EXPECT_EQ(stored_setting().empty(), !c.kept);
    if (!c.kept) EXPECT_TRUE(console.contains("🗑️ Usunięto token z bazy"));
  }
}

TEST_F(AuthManagerTest, LocallyExpiredRecordIsRemovedWithoutAsking) {
  sign_in_earlier();
  // One second past the five hours for which the record is valid.
  clock_.advance(5h + 1s);
  ConsoleCapture console;
  auto auth = make();
  // The early check has to respect the local expiry too, or a request would be recorded here.
  auth->begin_token_check();
  EXPECT_FALSE(auth->load_token());
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(console.contains("⚠️ Token wygasł lokalnie (był ważny do "));
  EXPECT_EQ(stored_setting(), "");
  EXPECT_FALSE(auth->is_logged_in());
}

TEST_F(AuthManagerTest, UnusableStoredRecordsMeanNoSignIn) {
  {
    // Broken JSON can never become usable, so the setting is emptied and the load goes on as if no
    // token had been stored.
    store_setting("{uszkodzone");
    ConsoleCapture console;
    EXPECT_FALSE(make()->load_token());
    EXPECT_TRUE(console.contains("⚠️ Uszkodzone dane tokena - czyszczę"));
    EXPECT_TRUE(console.contains("📁 Brak tokena w bazie - wymagane logowanie"));
    EXPECT_EQ(stored_setting(), "");
  }
  {
    sign_in_earlier("token-under-lost-key");
    // The stored token can be decrypted only with the key in this file. Without it the load ends
    // with no sign-in, and the server is not asked.
    std::filesystem::remove(home_ / ".token-key");
    ConsoleCapture console;
    EXPECT_FALSE(make()->load_token());
    EXPECT_TRUE(console.contains("⚠️ Błąd odczytu tokena: "));
    EXPECT_FALSE(console.contains("token-under-lost-key"));
    EXPECT_TRUE(requests().empty());
  }
}

TEST_F(AuthManagerTest, ClearTokenFromOlderDataIsAcceptedAndStoredProtected) {
  // The token lacks the "enc:v1:" prefix, the id is text and the expiry is not a date. An
  // unreadable expiry does not count as expired, even with a saved_at in 2020; the decision is
  // left to the server.
  store_setting(R"({"username": "stary", "token": "old-clear-token", "userId": "5",
                    "saved_at": "2020-01-01T10:00:00", "expires_at": "kiedyś"})");
  // The body is not JSON; for the check the status 200 is enough.
  answer("/api/auth/verify", {200, "OK", "text/plain"});
  ConsoleCapture console;
  auto auth = make();
  const auto restored = auth->load_token();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->token, "old-clear-token");
  EXPECT_TRUE(console.contains("⚠️ Błąd formatu daty ważności"));
  const std::string stored = stored_setting();
  EXPECT_EQ(stored.find("old-clear-token"), std::string::npos);
  // Storing the token again in protected form must not make the record look newer.
  EXPECT_EQ(ordered_json::parse(stored)["saved_at"], "2020-01-01T10:00:00");
  // SQLite can leave overwritten content in unused parts of its file or in the write-ahead log, so
  // the raw bytes of both are searched. The log may not exist, and is then skipped.
  for (const char* file : {"launcher.db", "launcher.db-wal"}) {
    std::error_code missing;
    if (!std::filesystem::exists(home_ / file, missing)) continue;
    std::ifstream in(home_ / file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("old-clear-token"), std::string::npos)
        << "the clear token lingers in " << file;
  }
  // A new manager has only the rewritten record to go by, so this shows that the protected token
  // can be read back.
  set_current_user(std::nullopt);
  EXPECT_EQ(make()->load_token()->token, "old-clear-token");
}

TEST_F(AuthManagerTest, SignOutForgetsEverything) {
  sign_in_earlier();
  auto auth = make();
  answer("/api/auth/verify", {200, "{}"});
  ASSERT_TRUE(auth->load_token());
  // Starts after the restore, so the exact comparison at the end sees only the two lines of the
  // sign-out, in their order.
  ConsoleCapture console;
  auth->clear_token();
  EXPECT_FALSE(auth->is_logged_in());
  EXPECT_FALSE(auth->is_auth_state_changed());
  EXPECT_FALSE(current_user());
  EXPECT_TRUE(auth->get_headers().empty());
  EXPECT_EQ(auth->get_username(), "");
  EXPECT_EQ(stored_setting(), "");
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"🗑️ Usunięto token z bazy", "👤 Wylogowano użytkownika"}));
}

TEST_F(AuthManagerTest, RefreshReplacesTheTokenButNotTheExpiry) {
  auto auth = make();
  EXPECT_FALSE(auth->refresh_token());  // nobody signed in
  answer("/api/auth/login", {200, R"({"token": "first-token"})"});
  ASSERT_TRUE(auth->login("ala", PASSWORD).success);
  const std::string expires = ordered_json::parse(stored_setting())["expires_at"];

  answer("/api/auth/refresh", {200, R"({"token": "second-token"})"});
  // A recalculated expiry would now be an hour later, so finding the same text below proves that
  // the old one was kept.
  clock_.advance(1h);
  EXPECT_TRUE(auth->refresh_token());
  EXPECT_EQ(requests().back().get_header_value("Authorization"), "Bearer first-token");
  EXPECT_EQ(auth->get_headers().get("Authorization"), "Bearer second-token");
  EXPECT_EQ(current_user()->token, "second-token");
  EXPECT_EQ(ordered_json::parse(stored_setting())["expires_at"], expires);
  EXPECT_EQ(stored_setting().find("second-token"), std::string::npos);

  // Neither a 200 without a token nor a 401 that carries one may replace the token in use.
  answer("/api/auth/refresh", {200, R"({"ok": true})"});
  EXPECT_FALSE(auth->refresh_token());
  answer("/api/auth/refresh", {401, R"({"token": "x"})"});
  EXPECT_FALSE(auth->refresh_token());
  EXPECT_EQ(auth->get_headers().get("Authorization"), "Bearer second-token");
}

TEST_F(AuthManagerTest, CallbacksRunOnEverySignInAndSurviveAFailingOne) {
  auto auth = make();
  std::vector<std::string> calls;
  // Registered first, so the other callback runs only if this exception is caught for each
  // callback on its own; the login must succeed as well.
  auth->on_auth_success([&] { throw std::runtime_error("zepsuty"); });
  auth->on_auth_success([&] { calls.push_back("second"); });
  answer("/api/auth/login", {200, R"({"token": "cb-token"})"});
  ConsoleCapture console;
  ASSERT_TRUE(auth->login("ala", PASSWORD).success);
  EXPECT_TRUE(console.contains("⚠️ Błąd callbacku: zepsuty"));
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
  auth->on_auth_success([&] { calls.push_back("late"); });  // already signed in: at once
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "late"}));
  EXPECT_TRUE(auth->is_auth_state_changed());
  // Clears just the notice of a change; the sign-in itself stays.
  auth->reset_auth_state_flag();
  EXPECT_FALSE(auth->is_auth_state_changed());
  EXPECT_TRUE(auth->is_logged_in());
}

}  // namespace
}  // namespace zorvex
