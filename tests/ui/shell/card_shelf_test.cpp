#include "ui/shell/card_shelf.h"

#include "support/accessible_texts.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace zorvex::ui {
namespace {

constexpr int WAIT_MS = 5000;
constexpr int ROW = 100;
constexpr int GAP = 10;
constexpr int PITCH = ROW + GAP;

// A shelf of three columns, 330 px wide and 300 px high: three rows in view.
class CardShelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelf.resize(330 + shelf.verticalScrollBar()->sizeHint().width(), 300);
    shelf.show();
    QApplication::processEvents();
  }

  // Labels named by their index, a spare re-named; every index asked for is noted, and every
  // label made new.
  CardShelf::MakeCard labels(const QString& name = "karta") {
    return [this, name](QWidget* host, std::size_t i, QWidget* spare) -> QWidget* {
      asked.push_back(i);
      if (failing.contains(i)) return nullptr;
      if (auto* label = qobject_cast<QLabel*>(spare)) {
        label->setText(QString("%1 %2").arg(name).arg(i));
        return label;
      }
      ++made_new;
      auto* label = new QLabel(QString("%1 %2").arg(name).arg(i), host);
      label->setFocusPolicy(Qt::StrongFocus);
      return label;
    };
  }

  std::vector<QLabel*> visible_labels() const {
    std::vector<QLabel*> found;
    for (QLabel* label : shelf.viewport()->findChildren<QLabel*>())
      if (label->isVisible()) found.push_back(label);
    return found;
  }

  int label_widgets() const { return shelf.viewport()->findChildren<QLabel*>().size(); }

  std::set<std::size_t> made_indices() const {
    std::set<std::size_t> indices;
    for (const auto& [index, card] : shelf.cards()) indices.insert(index);
    return indices;
  }

  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  void finish() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shelf.building(); }, WAIT_MS));
    settle();
  }

  CardShelf shelf{nullptr, {.columns = 3, .spacing = GAP, .row_height = ROW}};
  std::vector<std::size_t> asked;
  std::set<std::size_t> failing;
  int made_new = 0;
};

TEST_F(CardShelfTest, TheViewportsCardsComeAtOnceAndTheScreensAroundThemAFewPerTurn) {
  shelf.show_cards(1000, labels());
  // Rows 0 to 2 meet the 300 px viewport: their nine cards exist before control returns.
  EXPECT_EQ(made_indices(), (std::set<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(shelf.building());
  EXPECT_TRUE(shelf.card(8)->isVisible());

  QApplication::processEvents();  // one turn: one batch at most
  EXPECT_LE(made_indices().size(), 9u + CardShelf::CARDS_PER_TURN);
  finish();
  // A screen below (to 600 px, rows 3 to 5) and none above the top.
  std::set<std::size_t> near;
  for (std::size_t i = 0; i < 18; ++i) near.insert(i);
  EXPECT_EQ(made_indices(), near);
  EXPECT_EQ(std::set<std::size_t>(asked.begin(), asked.end()), near);
  EXPECT_EQ(asked.size(), near.size());  // none made twice
  EXPECT_EQ(shelf.card_count(), 1000u);
}

TEST_F(CardShelfTest, CardsStandInEqualColumnsAndFollowTheWidth) {
  shelf.show_cards(7, labels());
  finish();
  const int width = shelf.viewport()->width();
  const int card_width = (width - 2 * GAP) / 3;
  for (std::size_t i = 0; i < 7; ++i) {
    const QWidget& card = *shelf.card(i);
    EXPECT_EQ(card.y(), static_cast<int>(i / 3) * PITCH) << i;
    EXPECT_NEAR(card.x(), static_cast<int>(i % 3) * (card_width + GAP), 1) << i;
    EXPECT_NEAR(card.width(), card_width, 1) << i;
    EXPECT_EQ(card.height(), ROW) << i;
  }
  EXPECT_EQ(shelf.card(2)->geometry().right(), width - 1);
  // Three rows, the last one partly: 3 * 100 + 2 * 10 px, within a 300 px viewport.
  EXPECT_EQ(shelf.verticalScrollBar()->maximum(), 20);

  shelf.resize(shelf.width() + 90, shelf.height());
  settle();
  EXPECT_NEAR(shelf.card(1)->width(), card_width + 30, 1);
  EXPECT_NEAR(shelf.card(6)->x(), 0, 1);
}

// A hundred thousand cards: far more than a layout of Qt's could hold (524 287 px), every one
// reachable, and never more than a few screens of them made.
TEST_F(CardShelfTest, EveryCardOfAHugeGridIsReachableWithOnlyAFewMade) {
  constexpr std::size_t COUNT = 100000;
  shelf.show_cards(COUNT, labels());
  finish();
  QScrollBar& bar = *shelf.verticalScrollBar();
  const long long rows = (COUNT + 2) / 3;
  EXPECT_EQ(bar.maximum(), rows * PITCH - GAP - shelf.viewport()->height());

  bar.setValue(bar.maximum());
  finish();
  ASSERT_NE(shelf.card(COUNT - 1), nullptr);
  EXPECT_EQ(shelf.card(COUNT - 1)->geometry().bottom(), shelf.viewport()->height() - 1);
  EXPECT_EQ(shelf.card(0), nullptr);
  EXPECT_EQ(shelf.card_place(COUNT - 1).top(), (rows - 1) * PITCH);
  EXPECT_LE(made_indices().size(), 3u * 3 * 3);
  EXPECT_LE(shelf.viewport()->findChildren<QLabel*>().size(), 3 * 3 * 3);

  // Through the middle by the page and back to a given card.
  for (int step = 0; step < 50; ++step) bar.triggerAction(QAbstractSlider::SliderPageStepSub);
  finish();
  shelf.scroll_to(50000);
  finish();
  const QWidget* middle = shelf.card(50000);
  ASSERT_NE(middle, nullptr);
  EXPECT_TRUE(shelf.viewport()->rect().contains(middle->geometry()));
  EXPECT_EQ(static_cast<QLabel*>(shelf.card(50000))->text(), "karta 50000");
  EXPECT_LE(shelf.viewport()->findChildren<QLabel*>().size(), 3 * 3 * 5);
}

TEST_F(CardShelfTest, CardsOutOfReachAreReBoundToTheCardsComingIntoIt) {
  shelf.show_cards(300, labels());
  finish();
  const int filled = made_new;
  QPointer<QLabel> first = static_cast<QLabel*>(shelf.card(0));
  shelf.verticalScrollBar()->setValue(3000);  // ten screens down
  finish();
  EXPECT_EQ(shelf.card(0), nullptr);
  ASSERT_FALSE(first.isNull());
  // Either bound to a card now in reach, where it shows that card alone, or hidden aside.
  bool bound_again = false;
  for (const auto& [index, card] : shelf.cards())
    if (card == first) {
      bound_again = true;
      EXPECT_EQ(first->text(), QString("karta %1").arg(index));
      EXPECT_TRUE(first->isVisible());
    }
  if (!bound_again) EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(made_new, filled + 9);  // the screen above the viewport is one more to fill

  shelf.verticalScrollBar()->setValue(0);
  finish();
  ASSERT_NE(shelf.card(0), nullptr);
  EXPECT_EQ(shelf.card(0)->y(), 0);
  EXPECT_EQ(static_cast<QLabel*>(shelf.card(0))->text(), "karta 0");
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 0u), 2);
  EXPECT_EQ(made_new, filled + 9);

  // Far and back many times: no new widget, and never more than the screens kept hold, twice.
  for (int round = 0; round < 5; ++round) {
    for (const int to : {20000, 9000, 32000, 0}) {
      shelf.verticalScrollBar()->setValue(to);
      finish();
      EXPECT_LE(label_widgets(), 2 * 3 * 3 * 5) << to;
    }
  }
  EXPECT_EQ(made_new, filled + 9);

  // A little back and forth keeps what was made.
  asked.clear();
  shelf.verticalScrollBar()->setValue(200);
  finish();
  shelf.verticalScrollBar()->setValue(0);
  finish();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 0u), 0);
}

// A search narrows the grid and its clearing widens it again, a refresh shows the same count of
// other cards: each time the widgets there are the ones re-bound, never new ones.
TEST_F(CardShelfTest, CardsShownAfterCardsAreTheSameWidgetsReBound) {
  shelf.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shelf));
  shelf.show_cards(300, labels());
  finish();
  const int filled = made_new;
  std::map<std::size_t, QWidget*> before;
  for (const auto& [index, card] : shelf.cards()) before[index] = card;
  shelf.card(4)->setFocus();

  // A refresh: every card on screen is the widget that stood there, the focus stays on card 4.
  shelf.show_cards(300, labels("gra"));
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(shelf.card(i), before[i]) << i;
    EXPECT_EQ(static_cast<QLabel*>(shelf.card(i))->text(), QString("gra %1").arg(i));
  }
  finish();
  EXPECT_EQ(made_new, filled);
  EXPECT_EQ(QApplication::focusWidget(), before[4]);

  // A search of two: the two are re-bound in place, the rest hidden aside, the focus on none of
  // them.
  shelf.show_cards(2, labels("szukana"));
  finish();
  EXPECT_EQ(made_new, filled);
  const std::vector<QLabel*> shown = visible_labels();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shelf.card(0), before[0]);
  EXPECT_EQ(static_cast<QLabel*>(shelf.card(1))->text(), "szukana 1");
  const QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus == nullptr || focus->isVisible());
  // A screen reader hears the two, not the cards aside that still hold the refresh's games.
  const QStringList heard =
      testing::accessible_texts_under(QAccessible::queryAccessibleInterface(&shelf));
  EXPECT_TRUE(heard.contains("szukana 0"));
  EXPECT_TRUE(heard.contains("szukana 1"));
  EXPECT_TRUE(heard.filter("gra ").isEmpty()) << heard.join(", ").toStdString();

  // The search cleared: the full grid again, on the same widgets.
  shelf.show_cards(300, labels());
  finish();
  EXPECT_EQ(made_new, filled);
  EXPECT_EQ(visible_labels().size(), shelf.cards().size());
  for (const auto& [index, card] : shelf.cards())
    EXPECT_EQ(static_cast<QLabel*>(card)->text(), QString("karta %1").arg(index));
}

TEST_F(CardShelfTest, ACardThatCannotBeMadeLeavesAHoleAndIsNotAskedForAgain) {
  failing = {4};
  shelf.show_cards(9, labels());
  finish();
  EXPECT_EQ(shelf.card(4), nullptr);
  EXPECT_NE(shelf.card(5), nullptr);
  EXPECT_EQ(shelf.card(5)->x(), shelf.card(2)->x());
  EXPECT_FALSE(shelf.building());
  shelf.verticalScrollBar()->setValue(10);
  settle();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 4u), 1);
}

TEST_F(CardShelfTest, AMessageReplacesTheCardsAndCardsReplaceTheMessage) {
  shelf.show_cards(100, labels());
  finish();
  QPointer<QWidget> old_card = shelf.card(0);
  shelf.show_message("Biblioteka pusta", {});
  ASSERT_NE(shelf.message(), nullptr);
  EXPECT_EQ(shelf.message()->text(), "Biblioteka pusta");
  EXPECT_EQ(shelf.card_count(), 0u);
  EXPECT_TRUE(shelf.cards().empty());
  EXPECT_EQ(shelf.verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(shelf.building());
  settle();
  EXPECT_TRUE(old_card.isNull());
  EXPECT_TRUE(shelf.message()->isVisible());
  EXPECT_EQ(shelf.message()->y(), CardShelf::MESSAGE_MARGIN);

  QPointer<QLabel> message = shelf.message();
  asked.clear();
  shelf.show_cards(2, labels());
  EXPECT_EQ(shelf.message(), nullptr);
  settle();
  EXPECT_TRUE(message.isNull());
  EXPECT_EQ(made_indices(), (std::set<std::size_t>{0, 1}));
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1}));
}

// A screen reader reaches the cards on screen, and asks by indices it learnt before the grid
// turned into a message and the bar hid without reading past a list.
TEST_F(CardShelfTest, ScreenReadersReachTheCardsOnScreenAndStayInBounds) {
  shelf.show_cards(30, labels());
  finish();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&shelf);
  ASSERT_NE(accessible, nullptr);
  const QStringList names = testing::accessible_texts_under(accessible);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_TRUE(names.contains(QString("karta %1").arg(i))) << i;
  EXPECT_FALSE(names.contains("karta 29"));
  ASSERT_TRUE(shelf.verticalScrollBar()->isVisible());
  const int with_bar = accessible->childCount();

  shelf.show_message("Biblioteka pusta", {});
  settle();
  ASSERT_FALSE(shelf.verticalScrollBar()->isVisible());
  for (int index = -1; index <= with_bar; ++index) {
    QAccessibleInterface* child = accessible->child(index);
    EXPECT_EQ(child != nullptr, index >= 0 && index < accessible->childCount()) << index;
    if (child != nullptr) EXPECT_EQ(accessible->indexOfChild(child), index);
  }
  EXPECT_TRUE(testing::accessible_texts_under(accessible).contains("Biblioteka pusta"));
}

}  // namespace
}  // namespace zorvex::ui
