/*
 * Lays out the header as one row: a title with a short accent line under it on the left, a search
 * field on the right, and a stretch between them that takes up the spare width. The title starts
 * empty. Each change of the search text calls the callback given at construction, without passing
 * the text, so the receiver has to fetch it itself.
 */
#include "app/layout/header_bar.h"

#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr int TITLE_SIZE = 36;
constexpr int LINE_WIDTH = 60;
constexpr int LINE_HEIGHT = 3;
constexpr int LINE_GAP = 5;  // between the title's lower edge and the line
constexpr int SEARCH_WIDTH = 280;
constexpr int SEARCH_HEIGHT = 45;

}  // namespace

HeaderBar::HeaderBar(QWidget* parent, std::function<void()> on_search_change) : QWidget(parent) {
  setFixedHeight(HEIGHT);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);

  auto* title_column = new QVBoxLayout;
  title_column->setSpacing(LINE_GAP);
  // This stretch and the equal one after the line keep the title and its line vertically centred
  // as one block.
  title_column->addStretch(1);
  title_ = new ui::ThemedLabel(this, QString(),
                               {.font_size = TITLE_SIZE,
                                .bold = true,
                                .text_color = std::string(ui::COLORS["accent"])});
  title_column->addWidget(title_);
  auto* line = new ui::ThemedFrame(this, {.fill = std::string(ui::COLORS["accent2"]),
                                          .corner_radius = 2});
  line->setFixedSize(LINE_WIDTH, LINE_HEIGHT);
  title_column->addWidget(line);
  title_column->addStretch(1);
  row->addLayout(title_column);
  row->addStretch(1);

  search_entry_ = new ui::ThemedEntry(this, SEARCH_PLACEHOLDER,
                                      {.width = SEARCH_WIDTH,
                                       .height = SEARCH_HEIGHT,
                                       .fill = std::string(ui::COLORS["card"]),
                                       .border_width = 2,
                                       .border_color = std::string(ui::COLORS["accent"]),
                                       .corner_radius = 12,
                                       .font_size = 13});
  // textChanged also fires when code sets or clears the text, not just on typing. The callback is
  // moved into the connection and called unchecked, so it must not be empty.
  connect(search_entry_, &QLineEdit::textChanged, this,
          [on_search_change = std::move(on_search_change)] { on_search_change(); });
  row->addWidget(search_entry_, 0, Qt::AlignVCenter);
}

}  // namespace zorvex
