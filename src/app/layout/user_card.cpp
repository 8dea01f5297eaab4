/*
 * Stacks the user's name, two buttons and a hint in one padded column, and turns the button clicks
 * into calls of the two callbacks given to the constructor. The name is fixed at construction;
 * another user needs a new card. The card only forwards clicks and changes nothing in itself when
 * one arrives.
 */
#include "app/layout/user_card.h"

#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr int PADDING = 15;

}  // namespace

// `on_logout` must hold a callable, because it is called without a check and an empty
// std::function throws std::bad_function_call. `on_show_stats` may be empty.
UserCard::UserCard(QWidget* parent, const QString& username, std::function<void()> on_logout,
                   std::function<void()> on_show_stats)
    : ui::ThemedFrame(parent, {.fill = std::string(ui::COLORS["card"]),
                               .corner_radius = 15,
                               .border_width = 1,
                               .border_color = std::string(ui::COLORS["accent"])}) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
  column->setSpacing(8);
  // The alignment keeps a widget at its preferred width in the middle of the column. The two
  // buttons are added without it, so the layout may stretch them across the card.
  const auto centred = [column](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };

  centred(new ui::ThemedLabel(this, "👨‍🚀", {.font_size = 30}));
  centred(new ui::ThemedLabel(this, username,
                              {.font_size = 14,
                               .bold = true,
                               .text_color = std::string(ui::COLORS["accent"])}));

  const std::string danger(ui::COLORS["danger"]);
  auto* logout = new ui::ThemedButton(this, "Wyloguj",
                                      {.fill = "transparent",
                                       .text_color = danger,
                                       .hover = danger,
                                       .height = 30,
                                       .border_width = 1,
                                       .border_color = danger});
  // The callback is moved into the connection, which then holds the only copy the card keeps;
  // `on_logout` must not be used further down in the constructor.
  connect(logout, &QPushButton::clicked, this, [on_logout = std::move(on_logout)] { on_logout(); });
  column->addWidget(logout);

  centred(new ui::ThemedLabel(this, "⌨️ Ctrl+H - pomoc",
                              {.font_size = 10, .text_color = std::string(ui::COLORS["text_muted"])}));

  stats_button_ = new ui::ThemedButton(this, "📊 STATYSTYKI",
                                       {.fill = std::string(ui::COLORS["accent2"]),
                                        .text_color = "black",
                                        .hover = std::string(ui::COLORS["accent"]),
                                        .height = 40,
                                        .font_size = 12,
                                        .bold = true});
  connect(stats_button_, &QPushButton::clicked, this,
          [on_show_stats = std::move(on_show_stats)] {
            // The button is shown even when there is nothing to open, and a click then does
            // nothing.
            if (on_show_stats) on_show_stats();
          });
  column->addWidget(stats_button_);
}

}  // namespace zorvex
