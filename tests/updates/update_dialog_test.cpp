/*
 * Opens UpdateDialog on a real GameUpdateManager and a served shell script, clicks its buttons and
 * reads back the labels, colours, card and button states. Progress, completion and card resets are
 * posted to a manual dispatcher, so they reach the window only when a test runs the posts with
 * run_until or advances the time. Message boxes go to a runner that records them and gives the
 * answer chosen in answer_yes_. A dialog may delete itself, so the tests hold it through QPointer
 * and flush deferred deletes before they check that it is gone.
 */
#include "updates/update_dialog.h"

#include "support/manual_dispatcher.h"
#include "support/text_fit_check.h"
#include "ui/games/game_card.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"
#include "ui/kit/themed_progress_bar.h"
#include "ui/run_posts.h"
#include "updates/running_updates.h"
#include "updates/updater_location.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace zorvex::ui {
namespace {

namespace fs = std::filesystem;

// While a file czekaj lies in the work folder the script sleeps after its first line, before it
// writes the new version. Without the file the [ -f ] check fails with a status the script
// ignores, and the last echo makes it end with 0.
const std::string SCRIPT =
    "#!/bin/sh\n"
    "# Aktualizator gry testowej: kopiuje nowa wersje do folderu gry.\n"
    "echo \"Pobieranie 20%\"\n"
    "[ -f \"$3/czekaj\" ] && sleep 30\n"
    "echo \"$4\" > \"$2/wersja.txt\"\n"
    "echo \"Instalacja 100%\"\n";

QColor status_colour(const UpdateDialog& dialog) {
  return dialog.status()->palette().color(QPalette::WindowText);
}

class UpdateDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_dispatcher(dispatcher_);
    // answer_yes_ is read at each call, so a test can change the answer between two questions.
    set_dialog_runner([this](const DialogRequest& request) {
      dialogs_.push_back(request.title + ": " + request.text);
      return DialogAnswer{answer_yes_, {}};
    });
    at_.serve(SCRIPT);
  }
  void TearDown() override {
    // A dialog that already deleted itself left a null QPointer, and deleting null does nothing.
    for (const QPointer<UpdateDialog>& dialog : opened_) delete dialog.data();
    set_dialog_runner({});
    set_dispatcher(nullptr);
  }

  static update_info::Record info(double current_mb = 1200, double new_mb = 1350) {
    return testing::UpdaterLocation::info(current_mb, new_mb);
  }

  QPointer<UpdateDialog> open(update_info::Record record, GameCard* card = nullptr,
                              QWidget* parent = nullptr) {
    // The completion callback writes into the fixture, so completions_ holds just what the dialog
    // passes on to its opener.
    QPointer<UpdateDialog> dialog = new UpdateDialog(
        parent, "g1", std::move(record),
        [this](bool success, const std::string& message) {
          completions_.emplace_back(success, message);
        },
        card, manager_);
    opened_.push_back(dialog);
    return dialog;
  }

  template <typename Predicate>
  bool run_until(Predicate done) {
    return testing::run_posts_until(*dispatcher_, done);
  }

  // A library card with its update offered, whose button opens the dialog as the window would.
  GameCard* card() {
    // host_ owns the card. The click runs on_update at once, so the dialog is in opened_ when this
    // returns.
    auto* made = new GameCard(
        &host_, std::make_shared<const GameRecord>(GameRecord::normalised({{"id", "g1"}})),
        {.in_library = true, .is_installed = true, .has_update = true, .update_info = info()},
        {.on_update = [this](const std::string&, const UpdateInfo& record, GameCard* card) {
          open(record, card);
        }});
    made->action_button()->click();
    return made;
  }

  static void run_deferred_deletes() {
    // deleteLater takes effect only when its event is delivered; no event loop runs between the
    // steps of a test, so it is sent here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  testing::UpdaterLocation at_;
  std::shared_ptr<testing::ManualDispatcher> dispatcher_ =
      std::make_shared<testing::ManualDispatcher>();
  // Built from at_, which must therefore be declared above it.
  GameUpdateManager manager_{at_.options()};
  QWidget host_;
  std::vector<QPointer<UpdateDialog>> opened_;
  std::vector<QString> dialogs_;
  bool answer_yes_ = true;
  std::vector<std::pair<bool, std::string>> completions_;
};

TEST_F(UpdateDialogTest, ShowsTheUpdateBeforeItStarts) {
  QWidget parent;
  parent.setGeometry(100, 80, 1000, 700);
  const QPoint parent_corner = parent.pos();
  QPointer<UpdateDialog> dialog = open(info(), nullptr, &parent);
  EXPECT_EQ(dialog->windowTitle(), "Aktualizacja: Gwiezdny Kurier");
  EXPECT_EQ(dialog->size(), QSize(550, 500));
  // Centred over the parent: (1000 - 550) / 2 and (700 - 500) / 2.
  EXPECT_EQ(dialog->pos(), parent_corner + QPoint(225, 100));
  EXPECT_TRUE(dialog->isModal());

  QStringList labels;
  for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
  EXPECT_EQ(labels, (QStringList{"🔄", "Aktualizacja: Gwiezdny Kurier", "📦 Aktualna wersja: 1.2",
                                 "✨ Nowa wersja: 1.3", "💾 1200 MB → 1350 MB (+150 MB)",
                                 "📌 Nowa wersja i zmieniony rozmiar", "📝 Co nowego:", "0%",
                                 "Gotowy do aktualizacji"}));
  // The colour marks a changed size; for equal sizes the line takes the muted one.
  EXPECT_EQ(dialog->size_line()->label_style().text_color, COLORS["warning"]);
  const auto* changelog = dialog->findChild<QPlainTextEdit*>();
  EXPECT_EQ(changelog->toPlainText(), "Nowa trasa przez pas Kuipera.");
  EXPECT_TRUE(changelog->isReadOnly());
  EXPECT_EQ(dialog->bar()->value(), 0);
  EXPECT_EQ(dialog->button_state(), UpdateDialog::ButtonState::idle);
  EXPECT_EQ(dialog->start_button()->text(), "🔄 Rozpocznij aktualizację");
  EXPECT_EQ(dialog->cancel_button()->text(), "✕ Anuluj");
  EXPECT_EQ(dialog->later_button()->text(), "⏰ Później");
  // Everything has room in the window's fixed size.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_EQ(testing::clipped_texts(*dialog), QStringList());
}

TEST_F(UpdateDialogTest, TheSizeLineShowsTheChangeWithItsSign) {
  EXPECT_EQ(size_change_text(1200, 1350), "💾 1200 MB → 1350 MB (+150 MB)");
  EXPECT_EQ(size_change_text(1350, 1200), "💾 1350 MB → 1200 MB (-150 MB)");
  EXPECT_EQ(size_change_text(1200, 1200), "💾 1200 MB → 1200 MB");

  QPointer<UpdateDialog> same = open(info(1200, 1200));
  EXPECT_EQ(same->size_line()->label_style().text_color, COLORS["text_muted"]);
  // A current size of 0 counts as unknown, and the line is left out altogether.
  QPointer<UpdateDialog> unknown = open(info(0, 1350));
  EXPECT_EQ(unknown->size_line(), nullptr);
}

TEST_F(UpdateDialogTest, ASuccessfulUpdateResetsTheCardAndClosesByItself) {
  GameCard* game_card = card();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(game_card->action_button()->text(), "⏳");
  QPointer<UpdateDialog> dialog = opened_.front();

  dialog->start_button()->click();
  EXPECT_EQ(dialog->button_state(), UpdateDialog::ButtonState::updating);
  EXPECT_EQ(dialog->start_button()->text(), "⏳ Aktualizowanie...");
  EXPECT_FALSE(dialog->start_button()->isEnabled());
  // Cancel is off during the update, which leaves the window's close button as the way to stop it.
  EXPECT_FALSE(dialog->cancel_button()->isEnabled());
  EXPECT_FALSE(dialog->later_button()->isEnabled());
  ASSERT_TRUE(run_until([&] { return !completions_.empty(); }));

  EXPECT_EQ(completions_, (std::vector<std::pair<bool, std::string>>{
                              {true, "Zaktualizowano Gwiezdny Kurier do wersji 1.3"}}));
  EXPECT_EQ(dialog->status()->text(), "✅ Zaktualizowano Gwiezdny Kurier do wersji 1.3");
  EXPECT_EQ(status_colour(*dialog), theme_color("success"));
  EXPECT_EQ(dialog->bar()->value(), 100);
  EXPECT_EQ(dialog->percentage()->text(), "100%");
  EXPECT_EQ(dialog->start_button(), nullptr);
  EXPECT_EQ(dialog->later_button(), nullptr);
  EXPECT_EQ(dialog->cancel_button()->text(), "✔ Zamknij");
  EXPECT_EQ(dialog->cancel_button()->button_style().fill, COLORS["success"]);
  // The card's reset is a post of its own and may come after the completion.
  ASSERT_TRUE(run_until([&] { return game_card->action_button()->text() == "▶ Graj"; }));

  // One millisecond short of the delay the window is still there; the next one closes it. The time
  // is the dispatcher's, so the test does not really wait.
  dispatcher_->advance(UpdateDialog::AUTO_CLOSE_DELAY_MS - 1);
  EXPECT_TRUE(dialog->isVisible());
  dispatcher_->advance(1);
  run_deferred_deletes();
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(UpdateDialogTest, AFailureOffersARetryAndTheCardItsUpdateAgain) {
  at_.serve(SCRIPT + "exit 3\n");
  GameCard* game_card = card();
  QPointer<UpdateDialog> dialog = opened_.front();
  dialog->show_progress(42, "Pobieranie 20%");
  EXPECT_EQ(dialog->bar()->value(), 42);
  EXPECT_EQ(dialog->percentage()->text(), "42%");
  EXPECT_EQ(dialog->status()->text(), "Pobieranie 20%");
  // The line has room for one row: a long one ends in "…" and shows whole as its tooltip.
  const QString long_line = "Kopiowanie " + QString("data/levels/").repeated(20) + "1.dat 45%";
  dialog->show_progress(57, long_line);
  EXPECT_TRUE(dialog->status()->elided());
  EXPECT_EQ(dialog->status()->toolTip(), long_line);
  EXPECT_EQ(testing::clipped_texts(*dialog), QStringList());

  dialog->start_button()->click();
  ASSERT_TRUE(run_until([&] { return dialog->button_state() == UpdateDialog::ButtonState::retry; }));
  EXPECT_EQ(dialog->status()->text(), "❌ Błąd aktualizacji: Kod błędu: 3");
  EXPECT_EQ(status_colour(*dialog), theme_color("danger"));
  EXPECT_EQ(dialog->start_button()->text(), "🔄 Spróbuj ponownie");
  EXPECT_EQ(dialog->cancel_button()->text(), "✕ Zamknij");
  EXPECT_TRUE(dialog->later_button()->isEnabled());
  // A failure stays inside the dialog: the completion callback is not called, and the retry is
  // still open.
  EXPECT_TRUE(completions_.empty());
  ASSERT_TRUE(run_until([&] { return game_card->action_button()->text() == "🔄 Aktualizuj"; }));
  EXPECT_TRUE(game_card->action_button()->isEnabled());

  // The retry runs the update again, with the script the server now serves.
  at_.serve(SCRIPT);
  // The failing copy in HOME is fresh and validly signed, so without this the retry would run it
  // again.
  fs::remove(at_.paths.home / "game-update-g1.bat");
  dialog->start_button()->click();
  ASSERT_TRUE(run_until([&] { return !completions_.empty(); }));
  EXPECT_TRUE(completions_.front().first);
}

TEST_F(UpdateDialogTest, ARefusedStartIsShownAndTheDialogStaysIdle) {
  // The claim stands in for an update of the same game started elsewhere. RunningUpdates is shared
  // by the process, so it is released before the test ends, or later tests would be refused as
  // well.
  ASSERT_TRUE(RunningUpdates::instance().claim("g1", {}));
  QPointer<UpdateDialog> dialog = open(info());
  dialog->start_button()->click();
  RunningUpdates::instance().release("g1");
  EXPECT_EQ(dialogs_, (std::vector<QString>{"Błąd: Aktualizacja już trwa"}));
  EXPECT_EQ(dialog->button_state(), UpdateDialog::ButtonState::idle);
  EXPECT_TRUE(dialog->start_button()->isEnabled());
}

TEST_F(UpdateDialogTest, ClosingDuringTheUpdateAsksAndAYesEndsTheScript) {
  // The script waits while this file is in its work folder.
  fs::create_directories(at_.paths.downloads_dir / "g1_update");
  std::ofstream(at_.paths.downloads_dir / "g1_update" / "czekaj");
  GameCard* game_card = card();
  QPointer<UpdateDialog> dialog = opened_.front();
  dialog->start_button()->click();
  // At 42% the script has printed its first line and is held by czekaj, so the close request comes
  // in the middle of the update.
  ASSERT_TRUE(run_until([&] { return dialog->percentage()->text() == "42%"; }));

  answer_yes_ = false;
  dialog->reject();  // the window's close button
  EXPECT_EQ(dialogs_, (std::vector<QString>{"Potwierdzenie: Aktualizacja w toku. Przerwać?"}));
  EXPECT_TRUE(dialog->isVisible());

  answer_yes_ = true;
  // The dialog goes at once, without waiting for the script to end; the card is reset later by a
  // post.
  dialog->reject();
  run_deferred_deletes();
  EXPECT_TRUE(dialog.isNull());
  // The script's group ends and the card offers the update again.
  ASSERT_TRUE(run_until([&] { return game_card->action_button()->text() == "🔄 Aktualizuj"; }));
  EXPECT_FALSE(manager_.is_updating("g1"));
  // The script was stopped in its sleep, before the line that writes the version.
  EXPECT_FALSE(fs::exists(at_.paths.games_dir / "g1" / "wersja.txt"));
  EXPECT_EQ(at_.installed_version(), "1.2");
  // The closed dialog passes on no completion for the update it cancelled.
  EXPECT_TRUE(completions_.empty());
}

// A long name takes smaller type in the heading and then ends in "…", whole in the tooltip;
// nothing is cut in any state of the window.
TEST_F(UpdateDialogTest, ALongNameLeavesEveryTextWholeOrShortenedWithATooltip) {
  update_info::Record record = info(1200, 1350);
  const QString name = "Kroniki Zapomnianego Królestwa: Edycja Kolekcjonerska";
  record["game_data"]["name"] = name.toStdString();
  QPointer<UpdateDialog> dialog = open(record);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  // Only direct children are searched, so an ElidedLabel nested deeper cannot be taken for the
  // heading.
  const auto* title = dialog->findChild<ElidedLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(title, nullptr);
  // text() keeps the whole name even when the drawn line is shortened.
  EXPECT_EQ(title->text(), "Aktualizacja: " + name);
  EXPECT_TRUE(title->elided());
  EXPECT_EQ(title->toolTip(), "Aktualizacja: " + name);
  EXPECT_EQ(testing::clipped_texts(*dialog), QStringList()) << "idle";
  dialog->start_button()->click();
  // No post has run since the click, so the window is still in its updating state, however fast
  // the script is.
  EXPECT_EQ(testing::clipped_texts(*dialog), QStringList()) << "updating";
  ASSERT_TRUE(run_until([&] { return !completions_.empty(); }));
  EXPECT_EQ(testing::clipped_texts(*dialog), QStringList()) << "updated";
}

TEST_F(UpdateDialogTest, LaterBeforeStartingGivesTheCardItsButtonBack) {
  GameCard* game_card = card();
  QPointer<UpdateDialog> dialog = opened_.front();
  // No update has started, so the card gets its button back within the click, before any post is
  // run.
  dialog->later_button()->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(game_card->action_button()->text(), "🔄 Aktualizuj");
  EXPECT_TRUE(game_card->action_button()->isEnabled());
  // The window is hidden first and deleted only when the deferred delete is delivered.
  run_deferred_deletes();
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
}  // namespace zorvex::ui
