/*
 * Drives the game details window against a real database in a temporary folder. Dialogs are
 * replaced by a runner that logs each as "title: text" and returns the next queued answer, or yes
 * when none is queued, so answers are queued before the step that asks. Tests find labels and
 * buttons by text, act on them, and read tags and notes back from the database to see what was
 * really stored.
 */
#include "ui/games/game_details_window.h"

#include "storage/database.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "test_games.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

namespace zorvex::ui {
namespace {

using ::testing::ElementsAre;

// The dialog runner is global and captures the fixture, so TearDown has to clear it before the
// fixture goes.
class GameDetailsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_dialog_runner([this](const DialogRequest& request) {
      dialogs.push_back(request.title + ": " + request.text);
      // Accepted with no text: enough for plain questions and messages, so only refusals and typed
      // texts need queuing.
      DialogAnswer answer{true, {}};
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      return answer;
    });
    // A fixed place and size, from which the first test works out where a centred window must be.
    parent.setGeometry(100, 50, 1200, 800);
    parent.show();
  }
  void TearDown() override { set_dialog_runner({}); }

  GameDetailsWindow* open(std::string_view record) {
    return new GameDetailsWindow(&parent, game_from(record), db);
  }
  static QStringList label_texts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
  // Also matches the accessible name, which is how a tag's remove button is found: "Usuń tag
  // żółw".
  static QPushButton* button(const QWidget& window, const QString& text) {
    for (QPushButton* found : window.findChildren<QPushButton*>())
      if (found->text() == text || found->accessibleName() == text) return found;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  static QStringList shown_tags(const GameDetailsWindow& window) {
    QStringList tags;
    // findChildren searches at every depth, so frames nested in a bubble are left out by their
    // parent, and hidden bubbles are skipped as well.
    for (const ThemedFrame* bubble : window.tags_row()->findChildren<ThemedFrame*>())
      if (!bubble->isHidden() && bubble->parent() == window.tags_row())
        tags << bubble->findChild<ThemedLabel*>()->text();
    return tags;
  }

  testing::TempDir dir;
  // Members are destroyed in reverse order: the parent with its windows, then the database they
  // use, then the folder with the file.
  Database db{dir / "launcher.db"};
  QWidget parent;
  QStringList dialogs;
  std::deque<DialogAnswer> answers;
};

TEST_F(GameDetailsWindowTest, ShowsTheGameWithItsPlaytimeAndCutDescription) {
  db.add_playtime("g1", 45);
  // 600 characters whose 500th falls inside a word.
  std::string words;
  for (int i = 0; i < 99; ++i) words += "abcd ";
  const std::string description = words + "efghijklmn" + std::string(95, 'c');
  GameDetailsWindow* window = open(R"({"id": "g1", "name": "Wiedźmin", "developer": "Studio X",
      "releaseDate": "2015-05-19", "rating": 9.5, "genre": "RPG", "version": "2.1",
      "color": "#224466", "icon": "⚔️", "description": ")" + description + R"("})");
  EXPECT_EQ(window->windowTitle(), "Szczegóły: Wiedźmin");
  EXPECT_EQ(window->size(), QSize(600, 700));
  EXPECT_TRUE(window->isModal());
  // Centred over the parent: 300 to the right and 50 down from its top left corner.
  EXPECT_EQ(window->pos(),
            parent.mapToGlobal(QPoint(0, 0)) + QPoint((1200 - 600) / 2, (800 - 700) / 2));
  const QStringList texts = label_texts(*window);
  for (const QString& text :
       {"⚔️", "Wiedźmin", "👤 Studio X  •  📅 2015-05-19  •  ⭐ 9.5", "📝 Opis", "📊 Statystyki",
        "⏱️ Czas gry", "0h 45m", "🏢 Deweloper", "Studio X", "🏷️ Gatunek", "RPG", "💾 Wersja",
        "2.1", "🏷️ Tagi", "Brak tagów - kliknij '+' aby dodać", "📝 Notatki"})
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  // The 99 words of 5 characters end with a space at index 494, and the limit of 500 falls inside
  // "efghijklmn". The cut goes back to that space, leaving 494 characters before the dots.
  EXPECT_TRUE(texts.contains(QString::fromStdString(words.substr(0, 494) + "...")));
  bool header_coloured = false;
  for (const ThemedFrame* frame : window->findChildren<ThemedFrame*>())
    header_coloured |= frame->frame_style().fill == "#224466" && frame->height() == 150;
  EXPECT_TRUE(header_coloured);
  EXPECT_EQ(testing::clipped_texts(*window), QStringList());
  window->grab().save(testing::picture_file("game_details_window.png"));

  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(window->isHidden());
}

TEST_F(GameDetailsWindowTest, SparseRecordShowsDefaults) {
  GameDetailsWindow* window = open(R"({"id": "g2"})");
  const QStringList texts = label_texts(*window);
  // The catalogue's own defaults, as every record it hands out has them.
  for (const QString& text : {"🎮", "Unknown", "👤 Nieznany  •  📅 Brak  •  ⭐ Brak oceny", "Brak opisu",
                              "0h 0m", "Nieznany", "1.0"})
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  EXPECT_EQ(window->windowTitle(), "Szczegóły: Unknown");
  window->close();
}

TEST_F(GameDetailsWindowTest, TagsAreAddedTrimmedLowerCasedAndRemovedAfterAQuestion) {
  GameDetailsWindow* window = open(R"({"id": "g1", "name": "Gra"})");
  // One answer for each add_tag() call: the first is trimmed and lower-cased, the blank and the
  // cancelled ones add nothing, and the last shows that Polish capitals are lowered too.
  answers = {{true, "  Ulubione RPG  "}, {true, "   "}, {false, "Anulowane"}, {true, "ŻÓŁW"}};
  for (int i = 0; i < 4; ++i) window->add_tag();
  EXPECT_THAT(db.get_game_tags("g1"), ::testing::UnorderedElementsAre("ulubione rpg", "żółw"));
  // Gives the event loop a turn, so the row of tags is up to date before it is read.
  QTest::qWait(0);
  EXPECT_THAT(shown_tags(*window), ::testing::UnorderedElementsAre("ulubione rpg", "żółw"));

  answers = {{false, {}}};
  QTest::mouseClick(button(*window, "Usuń tag żółw"), Qt::LeftButton);
  EXPECT_EQ(db.get_game_tags("g1").size(), 2u);
  answers = {{true, {}}};
  QTest::mouseClick(button(*window, "Usuń tag żółw"), Qt::LeftButton);
  EXPECT_THAT(db.get_game_tags("g1"), ElementsAre("ulubione rpg"));
  EXPECT_EQ(dialogs.back(), "Potwierdzenie: Czy na pewno usunąć tag 'żółw'?");
  window->close();
}

TEST_F(GameDetailsWindowTest, NotesAreSavedTrimmedAndClearingEmptiesOnlyTheBox) {
  // Stored before the window opens, as the box is filled from the database on opening.
  db.save_game_note("g1", "stara notatka");
  GameDetailsWindow* window = open(R"({"id": "g1"})");
  EXPECT_EQ(window->notes_box()->toPlainText(), "stara notatka");

  window->notes_box()->setPlainText("\n  boss na 3 poziomie \n\n");
  QTest::mouseClick(button(*window, "💾 Zapisz notatki"), Qt::LeftButton);
  EXPECT_EQ(db.get_game_note("g1"), "boss na 3 poziomie");
  EXPECT_EQ(dialogs.back(), "Sukces: ✅ Notatki zapisane!");

  // Refused, so the text stays exactly as typed; saving trimmed the stored copy, not the box.
  answers = {{false, {}}};
  QTest::mouseClick(button(*window, "🗑️ Wyczyść"), Qt::LeftButton);
  EXPECT_EQ(window->notes_box()->toPlainText(), "\n  boss na 3 poziomie \n\n");
  // The queue is empty again, so the default yes applies.
  QTest::mouseClick(button(*window, "🗑️ Wyczyść"), Qt::LeftButton);
  EXPECT_EQ(dialogs.back(), "Potwierdzenie: Czy na pewno wyczyścić wszystkie notatki?");
  EXPECT_EQ(window->notes_box()->toPlainText(), "");
  // Clearing alone leaves the stored note; it takes the save that follows to empty it.
  EXPECT_EQ(db.get_game_note("g1"), "boss na 3 poziomie");
  window->save_notes();
  EXPECT_EQ(db.get_game_note("g1"), "");

  // A write that fails says so, and never that the notes were saved.
  dialogs.clear();
  // Moves the table away, so the next write fails inside the database.
  db._execute("ALTER TABLE game_notes RENAME TO away", {}, true, false);
  window->notes_box()->setPlainText("nowa");
  window->save_notes();
  // Exactly one dialog: the error, with no success message after it.
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_TRUE(dialogs[0].startsWith("Błąd: Błąd bazy danych: ")) << dialogs[0].toStdString();
  window->close();
}

}  // namespace
}  // namespace zorvex::ui
