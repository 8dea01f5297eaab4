/*
 * Runs an AuthWindow against a fake HTTPS server and a scripted status probe, and checks what the
 * window shows, which callbacks fire and who is signed in afterwards. The window's work runs on
 * real threads and comes back through a ManualDispatcher, so a test moves time with advance() and
 * collects results with settle(). Two gates can hold a request or a probe midway, which makes the
 * busy states observable. The canned answer and the canned status are shared with those threads
 * and guarded by one mutex.
 */
#include "ui/account/auth_window.h"

#include "client/shared_state.h"
#include "support/fake_https_server.h"
#include "support/manual_dispatcher.h"
#include "support/text_fit_check.h"
#include "support/temp_dir.h"
#include "ui/account/login_page.h"
#include "ui/account/register_page.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zorvex::ui {
namespace {

using nlohmann::ordered_json;
using testing::FakeHttpsServer;
using testing::ManualDispatcher;

// A gate that a fake server handler or a status probe waits at until the test opens it.
class Gate {
 public:
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    {
      // The lock ends before the notification, so a woken thread does not run straight into a
      // mutex that is still held.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    // The predicate lets a caller through at once when the gate is already open, and sends it back
    // to waiting after a spurious wake-up.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Open from the start, so a test that holds nothing back need not touch the gate.
  bool open_ = true;
};

class AuthWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dispatcher and the current user outlive a single test, so they are set here and cleared
    // again in TearDown().
    ui::set_dispatcher(dispatcher_);
    set_current_user(std::nullopt);
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the gate, so a test can tell that a request has arrived while its answer is
      // still held back.
      ++requests_;
      server_gate_.pass();
      // Taken only after the gate. Holding it while waiting would block answer(), set_status() and
      // the status probe for as long as the gate is closed.
      std::lock_guard lock(mutex_);
      res.status = answer_status_;
      res.set_content(answer_body_, "application/json");
    };
    server_.routes().Post("/api/auth/login", handler);
    server_.routes().Post("/api/auth/register", handler);
    server_.start();
    auth_ = std::make_unique<AuthManager>(
        AuthManager::Options{home_ / "launcher.db", server_.origin(), home_.path()});
  }

  void TearDown() override {
    // Both gates open before the window goes: its destruction waits for a sign-in that still runs,
    // and a worker stuck at a closed gate would make that wait endless.
    server_gate_.open();
    probe_gate_.open();
    window_.reset();
    ui::set_dispatcher(nullptr);
    set_current_user(std::nullopt);
  }

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    answer_status_ = status;
    answer_body_ = std::move(body);
  }

  void set_status(bool online, ordered_json health) {
    std::lock_guard lock(mutex_);
    status_ = {online, std::move(health)};
  }

  AuthWindow& open_window() {
    // When a window already exists, the new one is built first and the old one is destroyed by the
    // assignment, so tests may call this repeatedly.
    window_ = std::make_unique<AuthWindow>(
        nullptr, [this] { ++successes_; }, [this] { ++closes_; }, *auth_,
        [this] {
          ++probes_;
          probe_gate_.pass();
          // The status is read after the gate, so a probe that was held reports what set_status()
          // stored last, not what held when the probe began.
          std::lock_guard lock(mutex_);
          return status_;
        });
    window_->show();
    return *window_;
  }

  // Runs what workers hand to the UI thread until `done` holds (workers are real threads).
  template <typename Predicate>
  bool settle(Predicate done) {
    // A limit for failing tests, not a delay: the loop ends as soon as the predicate holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      dispatcher_->run_due();
      QApplication::processEvents();
      // Tested after the queues are drained, so settle([] { return true; }) means exactly one
      // drain.
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  LoginPage& login() { return *window_->login_page(); }
  RegisterPage& registration() { return *window_->register_page(); }
  // Takes the first ThemedLabel found under the strip and dereferences it unchecked, so the strip
  // must contain one.
  ThemedLabel& status_label() { return *window_->status_strip()->findChild<ThemedLabel*>(); }

  std::shared_ptr<ManualDispatcher> dispatcher_ = std::make_shared<ManualDispatcher>();
  testing::TempDir home_;
  FakeHttpsServer server_;
  std::unique_ptr<AuthManager> auth_;
  // The gates, the mutex and the counters are declared below and would be destroyed before the
  // window. TearDown() therefore resets it explicitly, while all that its callbacks and probes use
  // is still alive.
  std::unique_ptr<AuthWindow> window_;
  Gate server_gate_;
  Gate probe_gate_;
  std::mutex mutex_;
  int answer_status_ = 200;
  std::string answer_body_ = "{}";
  std::pair<bool, ordered_json> status_{false, nullptr};
  // Raised on server and probe threads while the test thread reads them, hence atomic.
  std::atomic<int> requests_ = 0;
  std::atomic<int> probes_ = 0;
  int successes_ = 0;
  int closes_ = 0;
};

TEST_F(AuthWindowTest, StatusStripShowsWhatTheServerSays) {
  struct Case {
    const char* name;
    bool online;
    ordered_json health;
    QString text;
    const char* color;
  };
  // Health data that is null gives the same yellow text as an explicit "discord": false, so only a
  // true flag counts as ready.
  const Case cases[] = {
      {"offline", false, nullptr, "🔴 Serwer offline (tryb offline dostępny)", "danger"},
      {"discord not ready", true, {{"discord", false}}, "🟡 Serwer działa, Discord ładuje się...", "warning"},
      {"no health data", true, nullptr, "🟡 Serwer działa, Discord ładuje się...", "warning"},
      {"ready", true, {{"discord", true}}, "🟢 Serwer gotowy", "success"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the count has to start again for each window.
    probes_ = 0;
    set_status(c.online, c.health);
    open_window();
    EXPECT_EQ(window_->status_strip()->status_text(), "Sprawdzanie serwera...");
    // 499 ms and then 1 ms more pin the first check to 500 ms after opening: no probe before that,
    // one probe after it.
    dispatcher_->advance(499);
    EXPECT_EQ(probes_, 0);
    dispatcher_->advance(1);
    ASSERT_TRUE(settle([&] { return window_->status_strip()->status_text() == c.text; }));
    EXPECT_EQ(status_label().label_style().text_color, COLORS[c.color]);
    EXPECT_EQ(probes_, 1);
  }
}

TEST_F(AuthWindowTest, StatusIsAskedAgainUntilACheckHangs) {
  // The first check reports the fixture's default status, which is offline.
  open_window();
  dispatcher_->advance(500);
  ASSERT_TRUE(settle([&] { return window_->status_strip()->status_text().startsWith("🔴"); }));
  set_status(true, {{"discord", true}});
  // Closed before time moves on, otherwise the second probe could finish before the third check
  // comes due.
  probe_gate_.close();
  dispatcher_->advance(10000);  // the second check starts and hangs
  ASSERT_TRUE(settle([&] { return probes_ == 2; }));
  dispatcher_->advance(10000);  // finds it still running: nothing more is scheduled
  probe_gate_.open();
  ASSERT_TRUE(settle([&] { return window_->status_strip()->status_text() == "🟢 Serwer gotowy"; }));
  dispatcher_->advance(60000);
  // Drains once more, so that a check queued by mistake would show up in the counts below.
  settle([] { return true; });
  EXPECT_EQ(probes_, 2);
  // The late answer is still displayed, but it does not start the checks again; an empty queue
  // proves that none is merely waiting for a later time.
  EXPECT_EQ(dispatcher_->pending(), 0u);
}

TEST_F(AuthWindowTest, SignInShowsItIsBusyThenClosesTheWindow) {
  open_window();
  // With empty fields the page refuses by itself, and the request count stays at zero.
  login().login_button()->click();
  EXPECT_EQ(login().error_text(), "Wypełnij wszystkie pola");
  EXPECT_EQ(requests_, 0);

  answer(200, R"({"token": "window-token", "user": {"id": 3}})");
  // Keeps the answer back, so the disabled button and its busy text can be examined.
  server_gate_.close();
  login().username_entry()->setText("  ala ");
  login().password_entry()->setText(" hasło ");
  login().login_button()->click();
  EXPECT_FALSE(login().login_button()->isEnabled());
  EXPECT_EQ(login().login_button()->text(), "Logowanie...");
  EXPECT_EQ(login().error_text(), "");
  server_gate_.open();

  ASSERT_TRUE(settle([&] { return successes_ == 1; }));
  EXPECT_TRUE(login().login_button()->isEnabled());
  EXPECT_EQ(login().login_button()->text(), "Zaloguj się");
  EXPECT_FALSE(window_->isVisible());
  // Closing after a successful sign-in must not run the close callback, which is kept for a user
  // who closes the window.
  EXPECT_EQ(closes_, 0);
  ASSERT_TRUE(current_user());
  // The answer carries only an id, so the name is the typed "  ala " without its surrounding
  // spaces.
  EXPECT_EQ(current_user()->username, "ala");
  EXPECT_EQ(current_user()->token, "window-token");

  dispatcher_->advance(60000);  // a closed window no longer asks for the status
  // Time had not moved before the sign-in, so even the first check, due at 500 ms, never ran.
  EXPECT_EQ(probes_, 0);
}

TEST_F(AuthWindowTest, RefusedSignInShowsTheServersText) {
  answer(403, R"({"message": "Konto zablokowane"})");
  open_window();
  login().username_entry()->setText("ala");
  login().password_entry()->setText("hasło");
  // Return in the password field submits the form just as the button does.
  QTest::keyClick(login().password_entry(), Qt::Key_Return);
  ASSERT_TRUE(settle([&] { return login().error_text() == "Konto zablokowane"; }));
  EXPECT_TRUE(login().login_button()->isEnabled());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(successes_, 0);
}

TEST_F(AuthWindowTest, RegistrationChecksComeInTheirOrderWithoutARequest) {
  struct Case {
    const char* username;
    const char* password;
    const char* repeat;
    QString error;
  };
  // Rows break several rules at once to expose the order. "al" with "abc" and "abd" has a short
  // name, a short password and a mismatch, and the mismatch is reported; with equal passwords the
  // password's length comes next. " al " has four characters but two after trimming, so it is too
  // short.
  const Case cases[] = {
      {"  ", "abcd", "abcd", "Wypełnij wymagane pola (*)"},
      {"ala", "", "", "Wypełnij wymagane pola (*)"},
      {"al", "abc", "abd", "Hasła nie są identyczne"},
      {"al", "abc", "abc", "Hasło musi mieć min. 4 znaki"},
      {" al ", "abcd", "abcd", "Nazwa musi mieć min. 3 znaki"},
  };
  open_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.toStdString() + " for " + c.username);
    registration().username_entry()->setText(c.username);
    registration().password_entry()->setText(c.password);
    registration().repeat_entry()->setText(c.repeat);
    registration().register_button()->click();
    EXPECT_EQ(registration().error_text(), c.error);
  }
  EXPECT_EQ(requests_, 0);
}

TEST_F(AuthWindowTest, RegistrationWithoutTokenClosesTheWindowWithoutSignIn) {
  open_window();
  registration().username_entry()->setText("nowy");
  registration().email_entry()->setText(" nowy@example.com ");
  registration().password_entry()->setText("hasło");
  registration().repeat_entry()->setText("hasło");

  answer(409, R"({"error": "Nazwa zajęta"})");
  registration().register_button()->click();
  // Stable even though the gate is open: the result reaches the page only when settle() runs the
  // dispatcher.
  EXPECT_EQ(registration().register_button()->text(), "Tworzenie konta...");
  ASSERT_TRUE(settle([&] { return registration().error_text() == "Nazwa zajęta"; }));
  EXPECT_EQ(registration().register_button()->text(), "Utwórz konto");

  // Success without a token: the success callback runs and the window closes, but no user is set.
  answer(200, R"({"message": "Konto utworzone"})");
  registration().register_button()->click();
  ASSERT_TRUE(settle([&] { return successes_ == 1; }));
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(current_user());
}

TEST_F(AuthWindowTest, OfflineGoesOnAndTheCloseButtonEndsTheProgram) {
  open_window();
  login().offline_button()->click();
  EXPECT_EQ(successes_, 1);
  EXPECT_EQ(closes_, 0);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(current_user());

  // The counters are not reset for the second window, so successes_ staying at 1 shows that
  // closing adds none.
  open_window();
  window_->close();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(successes_, 1);
}

TEST_F(AuthWindowTest, AnswerForAGoneWindowIsDropped) {
  answer(200, R"({"token": "late-token"})");
  server_gate_.close();
  open_window();
  login().username_entry()->setText("ala");
  login().password_entry()->setText("hasło");
  login().login_button()->click();
  login().offline_button()->click();  // the user goes on while the sign-in still runs
  EXPECT_EQ(successes_, 1);
  // The test thread is about to block in reset(), so another thread must open the gate. It waits
  // for the request to arrive first, which guarantees that the sign-in is really under way.
  std::thread opener([this] {
    while (requests_ == 0) std::this_thread::yield();
    server_gate_.open();
  });
  window_.reset();  // waits for the sign-in, whose answer then has nowhere to go
  opener.join();
  settle([] { return true; });
  // The one success is from going offline; a second would mean that the late answer still reached
  // the callback.
  EXPECT_EQ(successes_, 1);
}

// Errors wrap at the label's width and the label grows to hold every line of them.
TEST_F(AuthWindowTest, EveryErrorIsShownWhole) {
  open_window();
  // Only widgets that are shown get measured, so the page under test must be the current tab.
  window_->tabs()->setCurrentWidget(&registration());
  registration().register_button()->click();
  EXPECT_EQ(registration().error_text(), "Wypełnij wymagane pola (*)");
  EXPECT_EQ(testing::clipped_texts(*window_), QStringList());
  registration().username_entry()->setText("ala");
  registration().password_entry()->setText("hasło1");
  registration().repeat_entry()->setText("hasło2");
  registration().register_button()->click();
  EXPECT_EQ(registration().error_text(), "Hasła nie są identyczne");
  EXPECT_EQ(testing::clipped_texts(*window_), QStringList());

  window_->tabs()->setCurrentWidget(&login());
  login().username_entry()->setText("ala");
  login().password_entry()->setText("hasło");
  for (const QString text : {"Brak połączenia z internetem. Sprawdź połączenie.",
                             "Serwer nie odpowiada (read timeout). Spróbuj ponownie.",
                             "Nieprawidłowa nazwa użytkownika lub hasło. Sprawdź, czy klawisz "
                             "Caps Lock nie jest włączony, albo kontynuuj offline."}) {
    SCOPED_TRACE(text.toStdString());
    answer(401, ordered_json{{"error", text.toStdString()}}.dump());
    login().login_button()->click();
    // Each text differs from the one before, so the previous error cannot satisfy this wait.
    ASSERT_TRUE(settle([&] { return login().error_text() == text; }));
    EXPECT_EQ(testing::clipped_texts(*window_), QStringList());
  }
}

}  // namespace
}  // namespace zorvex::ui
