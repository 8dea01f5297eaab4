/*
 * Runs the launcher's own update from the window's side: the start-up check, the check before an
 * exit, the two countdown dialogs and the start of the updater script. The fixture joins a real
 * SelfUpdater to a local HTTPS server that serves signed scripts and a launcher file of adjustable
 * size, and a difference from the recorded size counts as an update. Workers post their results to
 * a manual dispatcher, so nothing reaches the window until a test pumps it or moves its time on.
 * State that must survive a restart lies in the temporary HOME, which a second controller in the
 * same test finds again.
 */
#include "app/updates/self_update_controller.h"
#include "support/console_capture.h"
#include "support/fake_https_server.h"
#include "support/file_text.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "support/test_signer.h"
#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace zorvex::testing {
namespace {

namespace fs = std::filesystem;

// A script of `size` bytes that does nothing.
std::string idle_script(std::size_t size) {
  // The first two lines take 17 bytes, and "# " with the last newline takes 3 more, so for 600
  // bytes the filler is 580 characters. The size must be at least 20, or the unsigned subtraction
  // wraps round.
  std::string script = "#!/bin/sh\nexit 0\n";
  return script + "# " + std::string(size - script.size() - 3, 'x') + "\n";
}

// The window's side of the launcher's own update on a temporary HOME, against an updater
// location whose launcher file has the size the test sets; dialogs are answered and recorded.
class SelfUpdateTest : public ::testing::Test {
 protected:
  // The CA bundle, the dispatcher and the dialog runner are set before the controller is built, so
  // its work meets the test's versions from the start. The former dialog runner is kept for
  // TearDown() to put back.
  void SetUp() override {
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    ui::set_dispatcher(dispatcher);
    previous_runner_ = ui::set_dialog_runner([this](const ui::DialogRequest& request) {
      dialogs.push_back(request);
      return ui::DialogAnswer{true, {}};
    });
    for (const auto& [name, size] : {std::pair{"updater.bat", 600}, {"warn.bat", 200},
                                     {"update-killed.bat", 200}})
      serve(name, idle_script(static_cast<std::size_t>(size)));
    // The lock is shared with serve() and set_launcher_size(), which change the same data from the
    // test's thread while the server may be answering.
    server.routes().Get(R"(/updater/([^/]+))", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string name = req.matches[1];
      if (name == "Zorvexlauncher.exe") {
        // The body is made for each request from the current size, so a call to
        // set_launcher_size() takes effect at the next download or size query.
        res.set_content(std::string(launcher_size, 'L'), "application/octet-stream");
        return;
      }
      const auto it = files.find(name);
      if (it == files.end()) res.status = 404;
      else res.set_content(it->second, "application/octet-stream");
    });
    server.start();
    make_controller();
  }
  // The controller of a launcher started on this HOME.
  void make_controller() {
    // Assigning over an existing controller builds the new one first and then destroys the old
    // one; both work on the same HOME, so the files left there carry over as they would across a
    // restart.
    controller = std::make_unique<SelfUpdateController>(SelfUpdateController::Options{
        .window = &window,
        .updater = std::make_unique<SelfUpdater>(SelfUpdater::Options{
            .home = home.path(),
            .updater_url = server.origin() + "/updater",
            .publisher_public_key = signer.public_key_base64(),
            .launcher_executable = home / "zorvex-launcher",
            .launcher_pid = 1}),
        .busy = [this] { return busy; },
        .show_whats_new_with_update = [this] { ++whats_new; },
        .stop_for_update = [this] { ++stops; },
    });
  }
  void TearDown() override {
    // The controller goes first, since its options hold a pointer to the window and callbacks into
    // this fixture.
    controller.reset();
    ui::set_dialog_runner(std::move(previous_runner_));
    // Objects given to deleteLater() are deleted here, because no event loop runs after the test
    // to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::set_dispatcher(nullptr);
    net::set_ca_bundle({});
  }

  // Body and signature are replaced under one lock, so a request cannot find a new script beside
  // an old signature in the map.
  void serve(const std::string& name, const std::string& body) {
    std::lock_guard lock(mutex);
    files[name] = body;
    files[name + ".sig"] = signer.sign_base64(body);
  }
  void set_launcher_size(std::size_t size) {
    std::lock_guard lock(mutex);
    launcher_size = size;
  }
  // Runs what the workers post until `done` holds.
  void run_until(const std::function<bool()>& done) {
    // A timeout here leaves just this helper: the failure is recorded and the calling test goes
    // on. Qt's own events are processed on each turn as well, since the manual dispatcher does not
    // carry them.
    ASSERT_TRUE(dispatcher->run_until([&] {
      QApplication::processEvents();
      return done();
    }));
  }
  // The start-up check, run to its end.
  void start_up() {
    // Lines of an earlier start would satisfy the waits below at once, so the console is emptied
    // and the what's-new count is compared with its value from before this check.
    console.clear();
    const int whats_new_before = whats_new;
    controller->check_and_run_updater();
    run_until([this] {
      return console.contains("✅ Brak aktualizacji") ||
             console.contains("🔄 Wykryto aktualizację!") ||
             console.contains("⏰ Wykryto zaplanowaną aktualizację przy wyjściu");
    });
    // What the check posts: the what's-new window and the countdown, or the exit's dialog.
    if (console.contains("🔄 Wykryto aktualizację!"))
      run_until([&] { return whats_new > whats_new_before && dispatcher->pending() == 1; });
    if (console.contains("⏰ Wykryto"))
      run_until([this] { return controller->exit_update_dialog() != nullptr; });
  }
  // An exit request, run until it has been answered.
  int exit_request() {
    // The callback runs if the exit may go on, so 1 means it went ahead and 0 means an update held
    // it back; a count would also reveal a callback that ran twice.
    int proceeded = 0;
    controller->guard_exit([&proceeded] { ++proceeded; });
    run_until([this] { return !controller->exit_check_running(); });
    return proceeded;
  }

  TempDir home;
  TestSigner signer;
  FakeHttpsServer server;
  ConsoleCapture console;
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
  std::vector<ui::DialogRequest> dialogs;
  QWidget window;
  std::mutex mutex;
  std::map<std::string, std::string> files;
  // The size the first start records as its baseline; tests then set 1100 to make the launcher
  // file look changed.
  std::size_t launcher_size = 1000;
  bool busy = false;
  int whats_new = 0;  // what's-new windows asked for
  int stops = 0;
  std::unique_ptr<SelfUpdateController> controller;

 private:
  ui::DialogRunner previous_runner_;
};

TEST_F(SelfUpdateTest, TheFirstStartOnlyRecordsTheSizeAndALaterChangeOffersTheUpdate) {
  start_up();
  EXPECT_TRUE(console.contains("🆕 Pierwsze uruchomienie"));
  EXPECT_TRUE(fs::exists(home / "updater.bat")) << "the start-up fetch";
  // Passing the whole delay without a dialog shows that the first start scheduled no countdown at
  // all, not merely that it was still waiting.
  dispatcher->advance(SelfUpdateController::COUNTDOWN_DELAY_MS);
  EXPECT_EQ(controller->update_countdown(), nullptr);

  set_launcher_size(1100);
  start_up();
  EXPECT_EQ(whats_new, 1);
  // Stopping one millisecond short and then adding it pins the delay exactly: the dialog must be
  // absent before and present after.
  dispatcher->advance(SelfUpdateController::COUNTDOWN_DELAY_MS - 1);
  EXPECT_EQ(controller->update_countdown(), nullptr);
  dispatcher->advance(1);
  UpdateCountdownDialog* countdown = controller->update_countdown();
  ASSERT_NE(countdown, nullptr);
  EXPECT_EQ(countdown->windowTitle(), "🔄 Aktualizacja Launchera");
  EXPECT_EQ(countdown->size(), QSize(500, 380));
  EXPECT_EQ(countdown->number()->text(), "10");
  countdown->close();  // the close button does nothing
  EXPECT_TRUE(countdown->isVisible());
}

TEST_F(SelfUpdateTest, TheExitChecksOnAWorkerAndGoesOnOnlyWithoutAnUpdate) {
  start_up();  // the baseline
  // This request is left unfinished on purpose. The dispatcher is not pumped before the next one,
  // so the second request meets a check that is still running.
  controller->guard_exit([] {});
  EXPECT_TRUE(console.contains("🔍 Sprawdzanie aktualizacji przed zamknięciem..."));
  EXPECT_TRUE(controller->exit_check_running());
  int during_check = 0;
  controller->guard_exit([&during_check] { ++during_check; });  // Ctrl+Q meanwhile
  run_until([this] { return !controller->exit_check_running(); });
  // A request made during a check is dropped, not queued: its callback has not run even though the
  // check has ended, and the user has to ask again.
  EXPECT_EQ(during_check, 0);
  EXPECT_EQ(exit_request(), 1) << "equal sizes: on to the exit countdown";
  EXPECT_EQ(controller->update_countdown(), nullptr);

  set_launcher_size(1100);
  EXPECT_EQ(exit_request(), 0);
  ASSERT_NE(controller->update_countdown(), nullptr) << "the update countdown instead";
  EXPECT_TRUE(console.contains("🔄 Wykryto nową wersję - uruchamiam aktualizację!"));
}

TEST_F(SelfUpdateTest, AnUpdateScheduledForTheExitHoldsTheExitInItsOwnDialog) {
  start_up();
  set_launcher_size(1100);
  ASSERT_EQ(exit_request(), 0);
  // The choice is written to a file in HOME and not just held in memory, which is what lets the
  // restart at the end of this test find it.
  controller->update_countdown()->update_on_exit_button()->click();
  EXPECT_EQ(read_file(home / "update-delayed.rem"), "True");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().title, "⏰ Aktualizacja przy wyjściu");

  EXPECT_EQ(exit_request(), 0);
  ExitUpdateDialog* dialog = controller->exit_update_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "🔄 Aktualizacja przy wyjściu");
  EXPECT_EQ(dialog->size(), QSize(500, 600));
  EXPECT_EQ(dialog->countdown_line()->text(),
            "Aktualizacja rozpocznie się automatycznie za 30 sekund");
  EXPECT_EQ(exit_request(), 0);
  EXPECT_EQ(controller->exit_update_dialog(), dialog) << "raised, not a second one";
  dialog->close();
  EXPECT_TRUE(dialog->isVisible()) << "no way out but the button";
  // One step of the dialog's clock takes a single second off the line, from 30 to 29.
  dispatcher->advance(ExitUpdateDialog::STEP_MS);
  EXPECT_EQ(dialog->countdown_line()->text(),
            "Aktualizacja rozpocznie się automatycznie za 29 sekund");

  // A later start, after the launcher was killed, opens it without a size check.
  make_controller();
  // start_up() empties the console first, so the absence of the size check's line below speaks for
  // this start alone.
  start_up();
  EXPECT_NE(controller->exit_update_dialog(), nullptr);
  EXPECT_FALSE(console.contains("🔍 Sprawdzanie aktualizacji..."));
}

TEST_F(SelfUpdateTest, TheCountdownsEndUpdatesUnlessAGameDownloadOrUpdateRuns) {
  start_up();
  set_launcher_size(1100);
  struct Case {
    bool busy;
    int stops;
    bool scheduled;
  };
  // With a game download or update running, the countdown's end must not stop the launcher, so the
  // update is left scheduled for the exit: 0 stops and the marker file present. Otherwise the
  // updater starts, which gives 1 stop and no marker.
  for (const Case& c : {Case{true, 0, true}, Case{false, 1, false}}) {
    SCOPED_TRACE(c.busy);
    busy = c.busy;
    stops = 0;
    ASSERT_EQ(exit_request(), 0);
    ASSERT_NE(controller->update_countdown(), nullptr);
    // One advance covers the whole countdown, the number of seconds times the length of a step.
    dispatcher->advance(UpdateCountdownDialog::START_SECONDS * UpdateCountdownDialog::STEP_MS);
    // A started updater leaves the launcher updating until it ends.
    run_until([&] { return stops > 0 || !controller->updating(); });
    EXPECT_EQ(stops, c.stops) << console.joined();
    EXPECT_EQ(fs::exists(home / "update-delayed.rem"), c.scheduled);
    // A marker left by the busy case would send the next exit request to the scheduled-update
    // dialog instead of the countdown this loop needs.
    fs::remove(home / "update-delayed.rem");
  }
}

TEST_F(SelfUpdateTest, AnUpdaterWithABadSignatureNeverStartsAndSaysSo) {
  start_up();
  set_launcher_size(1100);
  // The copy the start-up fetched, and the one the server has now, are signed for other bytes.
  {
    std::lock_guard lock(mutex);
    // The signature is made with the right key but for another text, so it is the match with the
    // script's bytes that fails, not the key.
    files["updater.bat.sig"] = signer.sign_base64("a different script");
  }
  // The saved copy's signature is broken too; otherwise the updater could fall back on the pair
  // fetched at start-up, which was valid.
  std::ofstream(home / "updater.bat.sig", std::ios::trunc) << signer.sign_base64("nor this one");
  ASSERT_EQ(exit_request(), 0);
  controller->update_countdown()->update_now_button()->click();
  run_until([&] { return stops > 0 || !controller->updating(); });
  EXPECT_EQ(stops, 0) << console.joined();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().title, "❌ Błąd");
  EXPECT_TRUE(dialogs.back().text.startsWith("Nie udało się zaktualizować Launchera:\n"));
  EXPECT_TRUE(console.contains("❌ Podpis updater.bat nieprawidłowy"));
  // The rejected script is also removed from HOME, so a later start does not find it there.
  EXPECT_FALSE(fs::exists(home / "updater.bat"));
}

}  // namespace
}  // namespace zorvex::testing
