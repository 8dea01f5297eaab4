/*
 * Checks the kit's widgets by what they end up with: style sheet text, fonts, accessible names,
 * sizes and painted pixels. A table drives the main test, which builds each block in its own
 * window and applies the checks its row asks for; smaller tests cover plain-text labels, masked
 * entries and disabled buttons. The ScrollColumn tests overfill a column, clear it and deliver the
 * deferred deletions before they look at what is left.
 */
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace zorvex::ui {
namespace {

// One row of the table. An empty text, size or fill, or a point size of 0, switches the matching
// check off.
struct BlockCase {
  std::string name;
  // A factory, so that each block is created as a child of the window made for its case, and that
  // window deletes it.
  std::function<QWidget*(QWidget*)> make;
  QString text;  // visible text, also the accessible name
  // Fragments that must occur somewhere in the block's style sheet; their order does not matter.
  std::vector<std::string> style_parts;
  // A value of 0 also skips the checks of weight and font family.
  int point_size;
  bool bold;
  QSize fixed_size;       // empty: not fixed
  std::string fill;       // seen in the widget's top middle, empty: not checked
};

// A widget without an accessible interface yields an empty string, so the comparison fails instead
// of reading through null.
QString accessible_name(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

TEST(BuildingBlocks, ShowTheirTextAndStyle) {
  // The pixel checks take their colours from the theme, while the style fragments below spell them
  // out, so changing the accent from #1a9fff means updating those fragments.
  const std::string accent(COLORS["accent"]);
  const std::string danger(COLORS["danger"]);
  const std::string card(COLORS["card"]);
  const std::vector<BlockCase> cases = {
      {"navigation button",
       [](QWidget* parent) {
         // A transparent fill has no colour of its own to sample, so this row leaves the fill
         // empty.
         return new ThemedButton(parent, "🏪 SKLEP",
                                 {.fill = "transparent",
                                  .text_color = std::string(COLORS["text_secondary"]),
                                  .hover = std::string(COLORS["accent"]),
                                  .height = 45,
                                  .font_size = 13,
                                  .bold = true,
                                  .corner_radius = 10});
       },
       "🏪 SKLEP",
       {"background-color: transparent;", "color: #8b949e;", "border-radius: 10px;",
        ":hover { background-color: #1a9fff; }"},
       13, true, {}, ""},
      {"sign-in button",
       [](QWidget* parent) {
         // Gives no fill, and so expects the button's default, the accent colour.
         return new ThemedButton(parent, "Zaloguj się",
                                 {.text_color = "black", .width = 300, .height = 50,
                                  .font_size = 16, .bold = true});
       },
       "Zaloguj się", {"background-color: #1a9fff;", "color: black;"}, 16, true, {300, 50},
       accent},
      {"bordered button",
       [](QWidget* parent) {
         // The factories capture nothing, so this one needs its own copy of the colour.
         const std::string danger(COLORS["danger"]);
         // Gives neither font size nor weight: the row expects the defaults, 13 points and not
         // bold.
         return new ThemedButton(parent, "Wyloguj",
                                 {.fill = "transparent", .text_color = danger, .hover = danger,
                                  .height = 30, .border_width = 1, .border_color = danger});
       },
       "Wyloguj", {"border: 1px solid #f85149;", "color: #f85149;"}, 13, false, {}, ""},
      {"badge label",
       [](QWidget* parent) {
         // A radius of 10 on a 20 by 20 label rounds it to a circle; the sample at x 10, y 4 still
         // lies inside.
         return new ThemedLabel(parent, "3",
                                {.font_size = 10, .bold = true, .text_color = "white",
                                 .fill = std::string(COLORS["danger"]), .corner_radius = 10,
                                 .width = 20, .height = 20});
       },
       "3", {"color: white;", "background-color: #f85149;", "border-radius: 10px;"}, 10, true,
       {20, 20}, danger},
      {"search entry",
       [](QWidget* parent) {
         // The string is only a placeholder, so the row's text stays empty.
         return new ThemedEntry(parent, "🔍 SZUKAJ GRY...",
                                {.width = 280, .height = 45, .fill = std::string(COLORS["card"]),
                                 .border_width = 2, .border_color = std::string(COLORS["accent"]),
                                 .corner_radius = 12, .font_size = 13});
       },
       "", {"border: 2px solid #1a9fff;", "background-color: #1c2128;", "border-radius: 12px;"},
       13, false, {280, 45}, card},
      {"user card frame",
       [](QWidget* parent) {
         auto* frame = new ThemedFrame(parent, {.fill = std::string(COLORS["card"]),
                                                .corner_radius = 15,
                                                .border_width = 1,
                                                .border_color = std::string(COLORS["accent"])});
         // The frame gets its size here rather than through its style, so that the size check and
         // the sampled pixel are predictable.
         frame->setFixedSize(200, 120);
         return frame;
       },
       "", {"background-color: #1c2128;", "border-radius: 15px;", "border: 1px solid #1a9fff;"},
       0, false, {200, 120}, card},
  };

  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    // A sheet without a selector also reaches child widgets, so a block whose own fill did not win
    // would be sampled as black.
    window.setStyleSheet("background-color: #000000;");
    auto* layout = new QVBoxLayout(&window);
    QWidget* block = c.make(&window);
    layout->addWidget(block);
    window.show();
    // Fonts set by a style sheet are resolved on polishing, and font() is read below.
    block->ensurePolished();

    const std::string sheet = block->styleSheet().toStdString();
    for (const std::string& part : c.style_parts)
      EXPECT_NE(sheet.find(part), std::string::npos) << sheet;
    if (!c.text.isEmpty()) {
      // Reading the property by name works through a plain QWidget pointer, for buttons and labels
      // alike.
      EXPECT_EQ(block->property("text").toString(), c.text);
      EXPECT_EQ(accessible_name(block), c.text);
    }
    if (c.point_size > 0) {
      EXPECT_EQ(block->font().pointSize(), c.point_size);
      EXPECT_EQ(block->font().bold(), c.bold);
      EXPECT_EQ(block->font().families().value(0), "DejaVu Sans");
    }
    if (!c.fixed_size.isEmpty()) EXPECT_EQ(block->size(), c.fixed_size);
    if (!c.fill.empty()) {
      const QImage image = block->grab().toImage();
      // The middle column avoids the rounded corners, and row 4 lies below the widest border of 2
      // pixels and above the text: for the 300 by 50 button that is (150, 4).
      EXPECT_EQ(image.pixelColor(image.width() / 2, 4), qt_color(c.fill));
    }
  }
}

// Text from outside, such as a player's name, must not be able to format the label.
TEST(BuildingBlocks, MarkupInALabelStaysPlainText) {
  ThemedLabel label(nullptr, "<b>gracz</b>");
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(BuildingBlocks, MaskedEntryShowsDotsAndKeepsTheTypedText) {
  ThemedEntry entry(nullptr, "Hasło", {.masked = true});
  entry.setText("tajne");
  entry.ensurePolished();
  EXPECT_EQ(entry.placeholderText(), "Hasło");
  EXPECT_EQ(entry.text(), "tajne");
  // Five typed letters show as five dots, while text() still returns what was typed.
  EXPECT_EQ(entry.displayText(), "●●●●●");

  ThemedEntry plain(nullptr, "Nazwa użytkownika");
  plain.setText("gracz");
  EXPECT_EQ(plain.displayText(), "gracz");
}

// A button that waits for an answer is drawn as unavailable, not in its working colour.
TEST(BuildingBlocks, ADisabledButtonLooksDisabled) {
  ThemedButton button(nullptr, "Logowanie...", {.width = 200, .height = 50});
  button.show();
  // Events run first so that a changed state is reflected in the grab. The point (6, 25) is at
  // half height near the left edge, clear of the centred text.
  const auto fill_at_edge = [&button] {
    QApplication::processEvents();
    return button.grab().toImage().pixelColor(6, 25);
  };
  EXPECT_EQ(fill_at_edge(), theme_color("accent"));
  button.setEnabled(false);
  EXPECT_EQ(fill_at_edge(), theme_color("border"));
}

TEST(ScrollColumn, ScrollsTallContentAndClearsIt) {
  ScrollColumn column(nullptr);
  column.resize(200, 300);
  std::vector<QPointer<QWidget>> rows;
  // Twenty rows of 40 pixels need at least 800, far more than the column's 300, so it has to
  // scroll.
  for (int i = 0; i < 20; ++i) {
    auto* row = new ThemedLabel(column.content(), QString("wiersz %1").arg(i), {.height = 40});
    column.column()->addWidget(row);
    rows.emplace_back(row);
  }
  column.show();
  QApplication::processEvents();
  EXPECT_GT(column.verticalScrollBar()->maximum(), 0);
  // Rows fill the viewport's width, which already leaves out the scroll bar.
  EXPECT_EQ(rows.back()->width(), column.viewport()->width());

  column.clear();
  // The layout is empty at once; the row widgets themselves are checked only after deferred
  // deletions have been delivered.
  EXPECT_EQ(column.column()->count(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row.isNull(); }));
}

// A screen reader asks for children by the index it learnt before the vertical bar hid; every
// index it may hold answers a child or nothing, never a read past the end of a list.
TEST(ScrollColumn, ItsAccessibleChildrenStayInBoundsWhenTheBarHides) {
  ScrollColumn column(nullptr);
  column.resize(200, 300);
  for (int i = 0; i < 20; ++i)
    column.column()->addWidget(new ThemedLabel(column.content(), "karta", {.height = 40}));
  column.show();
  QApplication::processEvents();
  // This interface is kept across the clearing below, as a screen reader would keep it.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&column);
  ASSERT_NE(accessible, nullptr);
  ASSERT_TRUE(column.verticalScrollBar()->isVisible());
  const int with_bar = accessible->childCount();

  column.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A single row of 40 pixels fits into 300, so the bar hides and the number of children can drop.
  column.column()->addWidget(new ThemedLabel(column.content(), "karta", {.height = 40}));
  QApplication::processEvents();
  ASSERT_FALSE(column.verticalScrollBar()->isVisible());
  // Runs from one below the old range to one past it. If the count fell from 2 to 1, index 0 must
  // answer a child, and -1, 1 and 2 must answer null.
  for (int index = -1; index <= with_bar; ++index) {
    QAccessibleInterface* child = accessible->child(index);
    EXPECT_EQ(child != nullptr, index >= 0 && index < accessible->childCount()) << index;
    // A child that is returned must also report the index it was asked for by.
    if (child != nullptr) EXPECT_EQ(accessible->indexOfChild(child), index);
  }
}

}  // namespace
}  // namespace zorvex::ui
