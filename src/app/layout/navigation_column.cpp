/*
 * Builds one button for each entry of VIEWS, in table order, and reports a click to `on_nav` with
 * that entry's key. A click restyles nothing here: the selection shows only once `highlight` is
 * called with a key. `buttons_` holds the buttons by key for `highlight` and the badge, in sorted
 * order rather than screen order.
 */
#include "app/layout/navigation_column.h"

#include "app/layout/notification_badge.h"
#include "app/navigation/view_table.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"

#include <QVBoxLayout>

namespace zorvex {
namespace {

ui::ButtonStyle button_style(std::string fill, std::string text_color) {
  return {.fill = std::move(fill),
          .text_color = std::move(text_color),
          .hover = std::string(ui::COLORS["accent"]),
          .height = NavigationColumn::BUTTON_HEIGHT,
          .font_size = 13,
          .bold = true,
          .corner_radius = 10};
}

}  // namespace

NavigationColumn::NavigationColumn(QWidget* parent,
                                   std::function<void(std::string_view view)> on_nav)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  for (const ViewEntry& view : VIEWS) {
    auto* button = new ui::ThemedButton(
        this, ui::qt_text(view.button_text),
        button_style("transparent", std::string(ui::COLORS["text_secondary"])));
    connect(button, &QPushButton::clicked, this,
            [on_nav, key = view.key] { on_nav(key); });
    column->addWidget(button);
    buttons_.emplace(std::string(view.key), button);
  }
  // `at` throws std::out_of_range when VIEWS has no "notifications" entry, so that key must stay
  // in the table.
  badge_ = new NotificationBadge(buttons_.at("notifications"));
}

// Restyles all the buttons on each call, so no earlier selection has to be remembered; a key that
// matches none leaves them all plain.
void NavigationColumn::highlight(std::string_view view) {
  for (const auto& [key, button] : buttons_) {
    button->set_button_style(key == view ? button_style(std::string(ui::COLORS["accent"]), "black")
                                         : button_style("transparent",
                                                        std::string(ui::COLORS["text"])));
  }
}

}  // namespace zorvex
