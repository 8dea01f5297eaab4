/*
 * Drives a real shell script through GameUpdateManager and checks what comes back: progress
 * reports, the final message, the recorded version and size, and how the game card is reset. The
 * fixture's updater location serves the script with its signature, and update() runs one update to
 * its end. The watcher hears progress and completion straight from the update, while the card
 * callback waits in the manual dispatcher until the test runs it. The cases go from a full run
 * through cached, refused and failing scripts to cancelling.
 */
#include "updates/game_update_manager.h"

#include "support/console_capture.h"
#include "support/job_watcher.h"
#include "support/manual_dispatcher.h"
#include "updates/running_updates.h"
#include "updates/updater_location.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

namespace zorvex {
namespace {

namespace fs = std::filesystem;
using testing::JobWatcher;
using testing::Report;
using namespace std::chrono_literals;

// A stand-in update script: records its arguments, reports progress and writes the new build.
const std::string SCRIPT =
    "#!/bin/sh\n"
    "# Aktualizator gry testowej: zapisuje argumenty i nowa wersje.\n"
    "printf '%s\\n' \"$@\" > \"$3/argumenty.txt\"\n"
    "echo \"Pobieranie 20%\"\n"
    "echo \"Postęp:50%\"\n"
    "head -c 4096 /dev/zero > \"$2/nowe.pak\"\n"
    "echo \"  Instalacja 100%  \"\n";

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GameUpdateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_dispatcher(dispatcher_); }
  void TearDown() override {
    manager_.reset();
    ui::set_dispatcher(nullptr);
  }

  // A copy of the script already in HOME, made `age` ago.
  void keep_copy(const std::string& script, std::chrono::hours age, bool signed_by_publisher) {
    const fs::path copy = home() / "game-update-g1.bat";
    std::ofstream(copy, std::ios::binary) << script;
    fs::permissions(copy, fs::perms::owner_all);
    // The signature matches the text in both cases; for the second a new TestSigner makes it, so
    // only the key is wrong.
    std::ofstream(home() / "game-update-g1.bat.sig")
        << (signed_by_publisher ? at_.signer : testing::TestSigner()).sign_base64(script);
    // Last, because writing the file sets its time to now and would undo the age. The temporary
    // streams are closed by then, at the end of their statements.
    fs::last_write_time(copy, fs::file_time_type::clock::now() - age);
  }

  GameUpdateManager& manager() {
    if (!manager_) manager_ = std::make_unique<GameUpdateManager>(at_.options());
    return *manager_;
  }

  // Runs one update to its end; `card` hears how the card is reset.
  std::pair<bool, std::string> update(JobWatcher& watcher, std::vector<bool>* card = nullptr) {
    const auto [started, text] = manager().update_game(
        "g1", at_.info(), watcher.progress(), watcher.completion(),
        [card](bool updated) {
          if (card) card->push_back(updated);
        });
    EXPECT_TRUE(started) << text;
    const auto result = watcher.wait();
    // Completion reaches the watcher without the dispatcher, but the card's reset is only posted,
    // so the test waits until it is pending and then runs it here. Without this step `card` would
    // still be empty when the caller reads it.
    EXPECT_TRUE(dispatcher_->wait_for_pending(1));
    dispatcher_->run_due();
    return result;
  }

  const fs::path& home() const { return at_.paths.home; }

  testing::UpdaterLocation at_;
  std::shared_ptr<testing::ManualDispatcher> dispatcher_ =
      std::make_shared<testing::ManualDispatcher>();
  std::unique_ptr<GameUpdateManager> manager_;
};

TEST_F(GameUpdateManagerTest, RunsTheSignedScriptAndRecordsTheNewVersionAndSize) {
  at_.serve(SCRIPT);
  testing::ConsoleCapture console;
  JobWatcher watcher;
  std::vector<bool> card;
  EXPECT_EQ(update(watcher, &card),
            (std::pair<bool, std::string>{true, "Zaktualizowano Gwiezdny Kurier do wersji 1.3"}));

  // The script's percentages fill the range from 30 to 90: 20% gives 30 + 20 * 60 / 100 = 42 and
  // 100% gives 90. The line "Postęp:50%" yields no report, and the spaces around the last line are
  // gone.
  EXPECT_EQ(watcher.reports(), (std::vector<Report>{{10, "Pobieranie aktualizatora..."},
                                                     {30, "Aktualizowanie gry..."},
                                                     {42, "Pobieranie 20%"},
                                                     {90, "Instalacja 100%"},
                                                     {90, "Weryfikacja..."},
                                                     {100, "✅ Aktualizacja zakończona!"}}));
  const fs::path work = at_.paths.downloads_dir / "g1_update";
  EXPECT_EQ(read_text(work / "argumenty.txt"),
            "g1\n" + at_.folder().string() + "\n" + work.string() + "\n1.3\n");
  EXPECT_TRUE(console.contains("  Postęp:50%")) << "printed, though it moves nothing";

  EXPECT_EQ(at_.installed_version(), "1.3");
  const auto recorded = at_.sizes.get_game_size("g1");
  ASSERT_TRUE(recorded);
  // The size is that of the folder after the update: the 2048 bytes there before plus the 4096 of
  // nowe.pak, 6144 in all.
  EXPECT_EQ(recorded->size_bytes, 2048u + 4096u);
  EXPECT_DOUBLE_EQ(recorded->size_mb, 6144.0 / 1048576.0);
  EXPECT_EQ(recorded->version, "1.3");
  EXPECT_EQ(card, (std::vector<bool>{true}));

  const fs::path copy = home() / "game-update-g1.bat";
  EXPECT_EQ(read_text(copy), SCRIPT);
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(fs::exists(home() / "game-update-g1.bat.sig"));
  EXPECT_TRUE(console.contains(fmt::format("✅ game-update.bat zapisany ({} B)", SCRIPT.size())));
  EXPECT_FALSE(manager().is_updating("g1"));
  EXPECT_FALSE(RunningUpdates::instance().any());
}

TEST_F(GameUpdateManagerTest, AFreshSignedCopyIsReusedAndAnyOtherIsFetchedAgain) {
  // The extra line leaves kopia.txt in the game folder, which tells a run of this copy from a run
  // of the served SCRIPT. The 2048 '#' characters are a shell comment and only add length.
  const std::string cached = SCRIPT + "echo kopia > \"$2/kopia.txt\"\n" + std::string(2048, '#');
  struct Case {
    const char* what;
    std::string copy;
    std::chrono::hours age;
    bool signed_by_publisher;
    int downloads;
  };
  const Case cases[] = {
      {"2 KiB made an hour ago", cached, 1h, true, 0},
      {"50 bytes", "#!/bin/sh\n" + std::string(40, '#'), 1h, true, 1},
      {"older than a day", cached, 25h, true, 1},
      {"signed by someone else", cached, 1h, false, 1},
  };
  at_.serve(SCRIPT);
  for (const Case& c : cases) {
    keep_copy(c.copy, c.age, c.signed_by_publisher);
    fs::remove(at_.folder() / "kopia.txt");
    at_.script_requests = 0;
    JobWatcher watcher;
    EXPECT_TRUE(update(watcher).first) << c.what;
    EXPECT_EQ(at_.script_requests, c.downloads) << c.what;
    // A reused copy leaves the marker and costs no request. The 50-byte copy could not write it in
    // any case, so there the request count is what decides.
    EXPECT_EQ(fs::exists(at_.folder() / "kopia.txt"), c.downloads == 0) << c.what;
  }
}

TEST_F(GameUpdateManagerTest, NoVerifiedScriptNoUpdate) {
  const std::string marker = "touch \"$2/uruchomiony\"\n";
  struct Case {
    const char* what;
    std::string script;
    std::string signature;
    int downloads;
  };
  const std::string runs = SCRIPT + marker;
  // The 60-byte body is correctly signed, so only its length can refuse it. The bad signature is a
  // real one, but for SCRIPT without the marker line; a signature failure ends the update after
  // one download.
  const Case cases[] = {
      // Refused answers go straight on to the next attempt; there are three.
      {"a 60-byte body", std::string(60, '#'), at_.signer.sign_base64(std::string(60, '#')), 3},
      {"a bad signature", runs, at_.signer.sign_base64(SCRIPT), 1},
      {"no signature", runs, "", 1},
  };
  for (const Case& c : cases) {
    at_.serve(c.script, c.signature);
    at_.script_requests = 0;
    JobWatcher watcher;
    std::vector<bool> card;
    EXPECT_EQ(update(watcher, &card),
              (std::pair<bool, std::string>{false, "Błąd pobierania aktualizatora"}))
        << c.what;
    EXPECT_EQ(at_.script_requests, c.downloads) << c.what;
    EXPECT_FALSE(fs::exists(at_.folder() / "uruchomiony")) << c.what;
    EXPECT_FALSE(fs::exists(home() / "game-update-g1.bat")) << c.what;
    EXPECT_FALSE(fs::exists(home() / "game-update-g1.bat.sig")) << c.what;
    EXPECT_EQ(card, (std::vector<bool>{false})) << c.what;
  }
  EXPECT_EQ(at_.installed_version(), "1.2");
  // The three tries at the short body came without a pause.
  EXPECT_TRUE(at_.clock.sleeps().empty());
}

TEST_F(GameUpdateManagerTest, AnUnreachableServerIsTriedThreeTimesTwoSecondsApart) {
  at_.serve(SCRIPT);
  at_.server.stop();
  testing::ConsoleCapture console;
  JobWatcher watcher;
  EXPECT_EQ(update(watcher).second, "Błąd pobierania aktualizatora");
  // Three attempts have two pauses between them; none follows the last.
  EXPECT_EQ(at_.clock.sleeps(), (std::vector<std::chrono::milliseconds>{2000ms, 2000ms}));
  EXPECT_TRUE(console.contains("⚠️ Próba 3: "));
}

TEST_F(GameUpdateManagerTest, AFailingScriptLeavesTheInstalledGameAsItWas) {
  struct Case {
    std::string tail;
    std::string message;
  };
  // The added lines run after "Instalacja 100%" is printed, so the exit status decides and not the
  // progress. With nothing on stderr the message gives the code; otherwise it gives the stderr
  // text.
  const Case cases[] = {
      {"exit 3\n", "Błąd aktualizacji: Kod błędu: 3"},
      {"echo 'Brak miejsca na dysku' >&2\nexit 1\n", "Błąd aktualizacji: Brak miejsca na dysku"},
  };
  for (const Case& c : cases) {
    at_.serve(SCRIPT + c.tail);
    fs::remove(home() / "game-update-g1.bat");  // the copy of the case before is fresh
    JobWatcher watcher;
    std::vector<bool> card;
    EXPECT_EQ(update(watcher, &card), (std::pair<bool, std::string>{false, c.message}));
    EXPECT_EQ(at_.installed_version(), "1.2");
    EXPECT_FALSE(at_.sizes.get_game_size("g1"));
    EXPECT_EQ(card, (std::vector<bool>{false})) << "the card offers the update again";
  }
}

TEST_F(GameUpdateManagerTest, OneUpdateOfAGameAtATimeInTheWholeProcess) {
  at_.serve(SCRIPT + "sleep 30\n");
  JobWatcher watcher;
  std::promise<void> running;
  bool announced = false;
  ASSERT_TRUE(manager()
                  .update_game("g1", at_.info(), watcher.progress([&](const Report& r) {
                    // The report at 42 shows that the script itself is running. A promise may be
                    // set only once; a second set_value throws, hence the flag.
                    if (r.progress == 42 && !announced) {
                      announced = true;
                      running.set_value();
                    }
                  }),
                               watcher.completion())
                  .first);
  running.get_future().wait();

  // A second manager with no jobs of its own is refused too, so the claim lives in RunningUpdates
  // and not in the manager.
  GameUpdateManager other(at_.options());
  const std::pair<bool, std::string> refused{false, "Aktualizacja już trwa"};
  EXPECT_EQ(manager().update_game("g1", at_.info()), refused);
  EXPECT_EQ(other.update_game("g1", at_.info()), refused);
  EXPECT_EQ(RunningUpdates::instance().games(), (std::vector<std::string>{"g1"}));

  // The user asked to stop: the script's group ends and nothing is recorded.
  manager().cancel_update("g1");
  EXPECT_EQ(watcher.wait(), (std::pair<bool, std::string>{false, "Aktualizacja anulowana"}));
  EXPECT_EQ(at_.installed_version(), "1.2");
  EXPECT_FALSE(RunningUpdates::instance().any());

  // The claim on g1 is free again here, so this refusal comes from busy_reason alone: the text it
  // returns becomes the message.
  GameUpdateManager::Options busy = at_.options();
  busy.busy_reason = [](const std::string&) { return std::string("Gra jest właśnie pobierana"); };
  EXPECT_EQ(GameUpdateManager(busy).update_game("g1", at_.info()),
            (std::pair<bool, std::string>{false, "Gra jest właśnie pobierana"}));
  // As a path this id would lead out of the games folder; the call itself refuses it.
  EXPECT_EQ(other.update_game("../g1", at_.info()),
            (std::pair<bool, std::string>{false, "Nieprawidłowy identyfikator gry"}));
}

}  // namespace
}  // namespace zorvex
