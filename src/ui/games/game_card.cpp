#include "ui/games/game_card.h"

#include "core/dispatcher.h"
#include "ui/games/badge_label.h"
#include "ui/games/emoji_label.h"
#include "ui/games/game_labels.h"
#include "ui/games/place_layout.h"
#include "ui/games/rounded_panel.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace zorvex::ui {
namespace {

constexpr int BANNER_HEIGHT = 180;
constexpr int BANNER_MARGIN = 10;
constexpr int SIDE_MARGIN = 12;
constexpr int BADGE_TOP = 10;
constexpr int BUTTON_GAP = 5;
constexpr int ACTION_WIDTH = 100;
constexpr int BUTTON_HEIGHT = 35;
constexpr int MENU_SIZE = 35;
constexpr int CORNER_RADIUS = 16;
constexpr int BANNER_RADIUS = 12;

enum class CardAction { update, play, install, resume };

struct ActionLook {
  QString text;
  std::string_view fill;
  std::string_view hover;
  int font_size;
};

std::optional<CardAction> chosen_action(const GameCardState& state) {
  if (state.has_update) return CardAction::update;
  if (state.is_installed) return CardAction::play;
  if (state.in_library) return state.download_paused ? CardAction::resume : CardAction::install;
  return std::nullopt;
}

ActionLook look_of(CardAction action) {
  switch (action) {
    case CardAction::update:
      return {"🔄 Aktualizuj", COLORS["warning"], COLORS["warning_hover"], 11};
    case CardAction::play:
      return {"▶ Graj", COLORS["accent"], COLORS["accent_hover"], 12};
    case CardAction::install:
      return {"⬇ Instaluj", COLORS["success"], COLORS["success_hover"], 12};
    case CardAction::resume:
      return {"▶ Wznów", COLORS["warning"], COLORS["warning_hover"], 12};
  }
  return {};
}

QString field_text(const GameRecord& game, std::string_view field, std::string_view fallback) {
  return qt_text(game.text(field, fallback));
}

// Clicks that land on an inert part of the card stop there instead of reaching the card.
void make_inert(QWidget* widget) { widget->setAttribute(Qt::WA_NoMousePropagation); }

}  // namespace

GameCard::GameCard(QWidget* parent, GamePtr game, GameCardState state, GameCardCallbacks callbacks)
    : QWidget(parent),
      game_(std::move(game)),
      state_(std::move(state)),
      callbacks_(std::move(callbacks)),
      gradient_colors_(CardPalette::gradient_colors(*game_)) {
  // The card keeps its requested height in a grid that is still growing, so adding a row does
  // not squeeze, and lay out again, every card above it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  build_banner();
  build_content();
  column->addStretch(1);
  build_footer();
}

void GameCard::build_banner() {
  auto* banner = new RoundedPanel(this, qt_color(gradient_colors_.base), BANNER_RADIUS);
  banner->setFixedHeight(BANNER_HEIGHT);
  auto* place = new PlaceLayout(banner);

  auto* light = new RoundedPanel(banner, qt_color(gradient_colors_.light), BANNER_RADIUS);
  make_inert(light);
  place->place(light, {.fill = true});

  auto* icon = new EmojiLabel(banner, field_text(*game_, "icon", "🎮"), 70);
  place->place(icon, {.rel_x = 0.5, .rel_y = 0.5, .anchor = Qt::AlignCenter});

  auto* pegi =
      new BadgeLabel(banner, qt_text(pegi_text(*game_)), {.fill = qt_color(pegi_color(*game_))});
  place->place(pegi,
               {.rel_x = 0.95, .offset_y = BADGE_TOP, .anchor = Qt::AlignRight | Qt::AlignTop});

  if (state_.has_update) {
    auto* badge = new RoundedPanel(banner, theme_color("warning"), 12);
    auto* inside = new QHBoxLayout(badge);
    inside->setContentsMargins(8, 4, 8, 4);
    inside->addWidget(new EmojiLabel(badge, "🔄", 20));
    make_inert(badge);
    place->place(badge, {.rel_x = 0.05, .offset_y = BADGE_TOP});
  }

  auto* wrapper = new QVBoxLayout;
  wrapper->setContentsMargins(BANNER_MARGIN, BANNER_MARGIN, BANNER_MARGIN, BANNER_MARGIN);
  wrapper->addWidget(banner);
  static_cast<QVBoxLayout*>(layout())->addLayout(wrapper);
}

void GameCard::build_content() {
  auto* content = new QWidget(this);
  auto* lines = new QVBoxLayout(content);
  lines->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
  lines->setSpacing(2);

  QLabel* name =
      new ElidedLabel(content, field_text(*game_, "name", "Unknown"), 18, true, COLORS["text"]);
  // A long name is shortened at the card's edge rather than widening the whole grid column.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lines->addWidget(name);
  // The emoji goes on a label of its own, drawn once for all cards; the text beside it varies.
  auto add_line = [&](const QString& emoji, const QString& text, int font_size,
                      std::string_view colour) {
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(new EmojiLabel(content, emoji, font_size, std::string(colour)));
    QLabel* label = new ElidedLabel(content, text, font_size, false, colour);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    lines->addLayout(line);
  };
  add_line("👤", field_text(*game_, "developer", "Unknown"), 11, COLORS["text_secondary"]);
  if (state_.is_installed && !state_.install_path.empty())
    add_line("📦", "v" + field_text(*game_, "version", "1.0"), 10, COLORS["text_muted"]);
  static_cast<QVBoxLayout*>(layout())->addWidget(content);
}

void GameCard::build_footer() {
  auto* footer = new QWidget(this);
  make_inert(footer);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(SIDE_MARGIN, SIDE_MARGIN, SIDE_MARGIN, SIDE_MARGIN);

  QLabel* price = new ElidedLabel(footer, qt_text(price_text(*game_)), 16, true,
                             COLORS[is_free(*game_) ? "success" : "text"]);
  make_inert(price);
  row->addWidget(price);
  row->addStretch(1);

  footer_buttons_ = new QHBoxLayout;
  footer_buttons_->setSpacing(BUTTON_GAP);
  row->addLayout(footer_buttons_);
  build_footer_buttons();
  static_cast<QVBoxLayout*>(layout())->addWidget(footer);
}

void GameCard::build_footer_buttons() {
  menu_button_ = new ThemedButton(nullptr, "⋮",
                                  {.fill = "transparent",
                                   .hover = std::string(COLORS["bg_secondary"]),
                                   .width = MENU_SIZE,
                                   .height = MENU_SIZE,
                                   .font_size = 18,
                                   .bold = true});
  connect(menu_button_, &QPushButton::clicked, this, &GameCard::press_menu);
  footer_buttons_->addWidget(menu_button_);

  action_button_ = nullptr;
  const auto action = chosen_action(state_);
  if (!action) return;
  const ActionLook look = look_of(*action);
  action_button_ = new ThemedButton(nullptr, look.text,
                                    {.fill = std::string(look.fill),
                                     .text_color = "black",
                                     .hover = std::string(look.hover),
                                     .min_width = ACTION_WIDTH,
                                     .height = BUTTON_HEIGHT,
                                     .font_size = look.font_size,
                                     .bold = true});
  switch (*action) {
    case CardAction::update:
      connect(action_button_, &QPushButton::clicked, this, &GameCard::press_update);
      break;
    case CardAction::play:
      connect(action_button_, &QPushButton::clicked, this, &GameCard::press_play);
      break;
    case CardAction::install:
    case CardAction::resume:
      connect(action_button_, &QPushButton::clicked, this, &GameCard::press_install);
      break;
  }
  footer_buttons_->addWidget(action_button_);
}

void GameCard::rebuild_footer_buttons() {
  // The button whose click led here may still be inside its signal: it goes once control
  // returns to the event loop.
  for (ThemedButton* button : {menu_button_, action_button_}) {
    if (button == nullptr) continue;
    footer_buttons_->removeWidget(button);
    button->hide();
    button->deleteLater();
  }
  build_footer_buttons();
}

void GameCard::update_progress(int progress, const std::string& /*status*/) {
  if (action_button_ == nullptr) return;
  if (progress < 100) {
    action_button_->setText(QString("%1%").arg(progress));
    return;
  }
  action_button_->setText("✅ Gotowe");
  ui::post(
      guard_.guard(),
      [this, button = QPointer<ThemedButton>(action_button_)] {
        const auto action = chosen_action(state_);
        if (button.isNull() || !action) return;
        button->setText(look_of(*action).text);
        button->setEnabled(true);
      },
      PROGRESS_RESET_DELAY_MS);
}

void GameCard::set_update_available(bool has_update, UpdateInfo update_info) {
  state_.has_update = has_update;
  state_.update_info = std::move(update_info);
  rebuild_footer_buttons();
}

void GameCard::set_installed(bool is_installed, std::string install_path) {
  state_.is_installed = is_installed;
  state_.install_path = std::move(install_path);
  rebuild_footer_buttons();
}

void GameCard::set_in_library(bool in_library) {
  state_.in_library = in_library;
  rebuild_footer_buttons();
}

void GameCard::destroy() {
  callbacks_ = {};
  hide();
  deleteLater();
}

void GameCard::press_install() {
  if (!callbacks_.on_install) return;
  action_button_->setEnabled(false);
  action_button_->setText("⏳");
  callbacks_.on_install(game_);
}

void GameCard::press_play() {
  if (callbacks_.on_play) callbacks_.on_play(game_->id(), state_.install_path);
}

void GameCard::press_update() {
  if (!callbacks_.on_update || !has_update_info()) return;
  action_button_->setEnabled(false);
  action_button_->setText("⏳");
  callbacks_.on_update(game_->id(), state_.update_info, this);
}

void GameCard::press_menu() {
  if (callbacks_.on_menu) callbacks_.on_menu(game_, state_.is_installed, state_.install_path);
}

bool GameCard::has_update_info() const { return !state_.update_info.empty(); }

void GameCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  if (callbacks_.on_click) callbacks_.on_click(game_);
}

void GameCard::enterEvent(QEnterEvent* event) {
  set_hovered(true);
  QWidget::enterEvent(event);
}

void GameCard::leaveEvent(QEvent* event) {
  set_hovered(false);
  QWidget::leaveEvent(event);
}

void GameCard::set_hovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  update();
}

void GameCard::paintEvent(QPaintEvent* /*event*/) {
  const int border = hovered_ ? 2 : 1;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme_color(hovered_ ? "accent" : "border"));
  painter.drawRoundedRect(rect(), CORNER_RADIUS, CORNER_RADIUS);
  painter.setBrush(theme_color("card"));
  painter.drawRoundedRect(rect().adjusted(border, border, -border, -border), CORNER_RADIUS - border,
                          CORNER_RADIUS - border);
}

}  // namespace zorvex::ui
