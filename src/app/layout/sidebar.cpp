/*
 * Stacks all the sidebar's blocks in one scrolling column, in the order in which the constructor
 * adds them. The optional parts depend on the arguments: an empty builder or a missing username
 * adds no widget and leaves no gap. The weather and radio builders run during construction, while
 * the other callbacks are copied into the user card and the navigation column for later clicks.
 * `content_height` then measures the finished column.
 */
#include "app/layout/sidebar.h"

#include "app/layout/navigation_column.h"
#include "app/layout/user_card.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_label.h"

#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr int LOGO_MARGIN = 30;  // above and below the logo block
constexpr int SIDE_MARGIN = 20;
constexpr int BLOCK_GAP = 10;
constexpr int LINE_WIDTH = 200;
constexpr int LINE_HEIGHT = 2;
constexpr int LINE_MARGIN = 15;

// The column has no spacing of its own, so each gap is added by hand; below the accent line
// LINE_MARGIN and the bottom margin add up to 15 + 30 = 45 px.
QWidget* logo_block(QWidget* parent) {
  auto* block = new QWidget(parent);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, LOGO_MARGIN, 0, LOGO_MARGIN);
  column->setSpacing(0);
  const auto centred = [column](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };
  centred(new ui::ThemedLabel(block, "🌌", {.font_size = 70}));
  centred(new ui::ThemedLabel(block, "ZORVEX", {.font_size = 36, .bold = true}));
  column->addSpacing(5);
  centred(new ui::ThemedLabel(block, "✦ LAUNCHER ✦",
                              {.font_size = 12,
                               .bold = true,
                               .text_color = std::string(ui::COLORS["accent2"])}));
  column->addSpacing(LINE_MARGIN);
  auto* line = new ui::ThemedFrame(block, {.fill = std::string(ui::COLORS["accent"])});
  line->setFixedSize(LINE_WIDTH, LINE_HEIGHT);
  centred(line);
  column->addSpacing(LINE_MARGIN);
  return block;
}

}  // namespace

Sidebar::Sidebar(QWidget* parent, const std::optional<QString>& username, Actions actions)
    : ui::ThemedFrame(parent, {.fill = std::string(ui::COLORS["sidebar"])}) {
  setFixedWidth(WIDTH);
  auto* outer = new QVBoxLayout(this);
  // Without these zero margins the layout would inset the scroll column by the style's default,
  // and `content_height` would come out too small, since it doesn't count them.
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = scroll_ = new ui::ScrollColumn(this);
  outer->addWidget(scroll);

  QVBoxLayout* column = scroll->column();
  column->setSpacing(0);
  column->addWidget(logo_block(scroll->content()));

  // Side widgets, each with 20 px side and 10 px vertical margins: the weather card, then the
  // radio card on the window's radio manager.
  const auto side_widget = [&](const std::function<QWidget*(QWidget*)>& make) {
    // Returning before the holder exists matters, as an empty holder would still take up its 2 *
    // 10 px of vertical margins.
    if (!make) return;
    auto* holder = new QWidget(scroll->content());
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(SIDE_MARGIN, BLOCK_GAP, SIDE_MARGIN, BLOCK_GAP);
    margins->addWidget(make(holder));
    column->addWidget(holder);
  };
  side_widget(actions.weather);
  side_widget(actions.radio);

  auto* lower = new QWidget(scroll->content());
  auto* lower_column = new QVBoxLayout(lower);
  lower_column->setContentsMargins(SIDE_MARGIN, BLOCK_GAP, SIDE_MARGIN, BLOCK_GAP);
  lower_column->setSpacing(BLOCK_GAP);
  // Without a username `user_card_` stays null, so callers of `user_card()` must check it.
  if (username) {
    user_card_ = new UserCard(lower, *username, actions.logout, actions.show_stats);
    lower_column->addWidget(user_card_);
    lower_column->addSpacing(BLOCK_GAP);
  }
  navigation_ = new NavigationColumn(lower, actions.nav);
  lower_column->addWidget(navigation_);
  column->addWidget(lower);
}

// Uses the content's size hint rather than its current height, which depends on the window, and
// adds the frame's own margins around the scroll column.
int Sidebar::content_height() const {
  const QMargins outer = contentsMargins();
  return scroll_->content()->sizeHint().height() + outer.top() + outer.bottom();
}

}  // namespace zorvex
