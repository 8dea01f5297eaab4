/*
 * Shows one game as a card of banner, content and footer, and can be re-bound to another game
 * instead of being built again. The build methods create widgets and the show methods refill them
 * from the current game, state and colours, so those members have to be replaced first. The footer
 * buttons are thrown away and made anew when the state calls for it. Presses go from the buttons,
 * or from the card itself, to the callbacks, while inert parts keep theirs. Hovering only changes
 * the painted border.
 */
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

// The order of the tests is the priority: an installed game with an update offers the update, not
// play, and a paused download matters only for a library game that is not installed. With none of
// these the card has no action button.
std::optional<CardAction> chosen_action(const GameCardState& state) {
  if (state.has_update) return CardAction::update;
  if (state.is_installed) return CardAction::play;
  if (state.in_library) return state.download_paused ? CardAction::resume : CardAction::install;
  return std::nullopt;
}

// The caption is more than decoration: action_button_untouched compares the button's text with it
// to tell whether the button is still in its plain state.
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

// A line of the content: an emoji on a label of its own, drawn once for all cards, and the text
// beside it, which varies.
ElidedLabel* add_line(QWidget& parent, QBoxLayout& lines, const QString& emoji,
                      const QString& text, int font_size, std::string_view colour) {
  // The emoji keeps its own width and the text takes the rest of the row through its stretch of 1.
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  line->addWidget(new EmojiLabel(&parent, emoji, font_size, std::string(colour)));
  auto* label = new ElidedLabel(&parent, text, font_size, false, colour);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(label, 1);
  lines.addLayout(line);
  return label;
}

std::string_view price_colour(const GameRecord& game) {
  return COLORS[is_free(game) ? "success" : "text"];
}

}  // namespace

// The game must not be null, as it is dereferenced for the colours before the body runs.
GameCard::GameCard(QWidget* parent, GamePtr game, GameCardState state, GameCardCallbacks callbacks)
    : QWidget(parent),
      game_(std::move(game)),
      state_(std::move(state)),
      callbacks_(std::move(callbacks)),
      gradient_colors_(CardPalette::gradient_colors(*game_)) {
  // The card keeps its requested height in a grid that is still growing, so adding a row does
  // not squeeze, and lay out again, every card above it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The layout has to exist before the build methods run: they fetch it with layout() and cast it
  // to QVBoxLayout.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  build_banner();
  build_content();
  // Takes up the spare height, so the footer stays at the bottom of a card taller than its
  // contents.
  column->addStretch(1);
  build_footer();
}

// Creation order is stacking order, since later siblings lie on top: the light panel comes first,
// then the icon and the rating over it.
void GameCard::build_banner() {
  banner_ = new RoundedPanel(this, qt_color(gradient_colors_.base), BANNER_RADIUS);
  banner_->setFixedHeight(BANNER_HEIGHT);
  auto* place = new PlaceLayout(banner_);

  light_ = new RoundedPanel(banner_, qt_color(gradient_colors_.light), BANNER_RADIUS);
  make_inert(light_);
  place->place(light_, {.fill = true});

  icon_ = new EmojiLabel(banner_, field_text(*game_, "icon", "🎮"), 70);
  place->place(icon_, {.rel_x = 0.5, .rel_y = 0.5, .anchor = Qt::AlignCenter});

  pegi_ =
      new BadgeLabel(banner_, qt_text(pegi_text(*game_)), {.fill = qt_color(pegi_color(*game_))});
  place->place(pegi_,
               {.rel_x = 0.95, .offset_y = BADGE_TOP, .anchor = Qt::AlignRight | Qt::AlignTop});
  // Has to follow the creation of the PlaceLayout, because a badge made here is placed through
  // banner_->layout().
  show_update_badge(state_.has_update);

  auto* wrapper = new QVBoxLayout;
  wrapper->setContentsMargins(BANNER_MARGIN, BANNER_MARGIN, BANNER_MARGIN, BANNER_MARGIN);
  wrapper->addWidget(banner_);
  static_cast<QVBoxLayout*>(layout())->addLayout(wrapper);
}

// Refills the banner's widgets from game_, state_ and gradient_colors_ without creating any,
// except an update badge needed for the first time.
void GameCard::show_banner() {
  banner_->set_fill(qt_color(gradient_colors_.base));
  light_->set_fill(qt_color(gradient_colors_.light));
  icon_->set_shown_text(field_text(*game_, "icon", "🎮"));
  pegi_->setText(qt_text(pegi_text(*game_)));
  pegi_->set_fill(qt_color(pegi_color(*game_)));
  show_update_badge(state_.has_update);
}

// The badge is created the first time it is wanted and only shown or hidden afterwards, so a card
// that never needs one carries no extra widgets.
void GameCard::show_update_badge(bool shown) {
  if (update_badge_ == nullptr) {
    if (!shown) return;
    update_badge_ = new RoundedPanel(banner_, theme_color("warning"), 12);
    auto* inside = new QHBoxLayout(update_badge_);
    inside->setContentsMargins(8, 4, 8, 4);
    inside->addWidget(new EmojiLabel(update_badge_, "🔄", 20));
    make_inert(update_badge_);
    static_cast<PlaceLayout*>(banner_->layout())
        ->place(update_badge_, {.rel_x = 0.05, .offset_y = BADGE_TOP});
  }
  update_badge_->setVisible(shown);
}

void GameCard::build_content() {
  auto* content = new QWidget(this);
  content_lines_ = new QVBoxLayout(content);
  content_lines_->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
  content_lines_->setSpacing(2);

  name_ =
      new ElidedLabel(content, field_text(*game_, "name", "Unknown"), 18, true, COLORS["text"]);
  // A long name is shortened at the card's edge rather than widening the whole grid column.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  content_lines_->addWidget(name_);
  developer_ = add_line(*content, *content_lines_, "👤", field_text(*game_, "developer", "Unknown"),
                        11, COLORS["text_secondary"]);
  show_version_line(state_.is_installed && !state_.install_path.empty());
  static_cast<QVBoxLayout*>(layout())->addWidget(content);
}

// Created on first need like the update badge. version_ and version_line_ are set together, so
// past the first block both are valid.
void GameCard::show_version_line(bool shown) {
  if (version_line_ == nullptr) {
    if (!shown) return;
    // In a widget of its own, so that a card re-bound to a game that is not installed hides it.
    version_line_ = new QWidget(content_lines_->parentWidget());
    auto* lines = new QVBoxLayout(version_line_);
    lines->setContentsMargins(0, 0, 0, 0);
    version_ = add_line(*version_line_, *lines, "📦", QString(), 10, COLORS["text_muted"]);
    content_lines_->addWidget(version_line_);
  }
  // Hidden, it holds no text of the game shown before.
  version_->set_full_text(shown ? "v" + field_text(*game_, "version", "1.0") : QString());
  version_line_->setVisible(shown);
}

void GameCard::show_content() {
  name_->set_full_text(field_text(*game_, "name", "Unknown"));
  developer_->set_full_text(field_text(*game_, "developer", "Unknown"));
  show_version_line(state_.is_installed && !state_.install_path.empty());
}

void GameCard::build_footer() {
  auto* footer = new QWidget(this);
  // A press on the footer beside its buttons ends here and does not run the card's click callback.
  make_inert(footer);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(SIDE_MARGIN, SIDE_MARGIN, SIDE_MARGIN, SIDE_MARGIN);

  price_ = new ElidedLabel(footer, qt_text(price_text(*game_)), 16, true, price_colour(*game_));
  make_inert(price_);
  row->addWidget(price_);
  row->addStretch(1);

  footer_buttons_ = new QHBoxLayout;
  footer_buttons_->setSpacing(BUTTON_GAP);
  row->addLayout(footer_buttons_);
  build_footer_buttons();
  static_cast<QVBoxLayout*>(layout())->addWidget(footer);
}

// The buttons start without a parent; adding them to footer_buttons_, which already sits in the
// footer's layout, makes the footer their owner.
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

  // Cleared before the early return, so a card left without an action does not keep pointing at a
  // button that is about to be deleted.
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
    // Resuming goes through the install callback as well, which is not told which of the two
    // captions was pressed.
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
    // The action button is null when the previous state offered no action.
    if (button == nullptr) continue;
    footer_buttons_->removeWidget(button);
    // Deletion waits for the event loop, so without hiding, the old button could still be seen
    // beside its replacement.
    button->hide();
    button->deleteLater();
  }
  build_footer_buttons();
}

// Below 100 the button reads for example "42%". From 100 on it reads "✅ Gotowe" until
// PROGRESS_RESET_DELAY_MS has passed, then takes the caption of the action the state offers at
// that moment.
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
        // The pointer is null when the buttons were rebuilt during the delay; the new button
        // already has its proper caption and is left alone.
        if (button.isNull() || !action) return;
        button->setText(look_of(*action).text);
        // Undoes the disabling done by press_install or press_update.
        button->setEnabled(true);
      },
      PROGRESS_RESET_DELAY_MS);
}

// The state is written before the rebuild, which reads it to choose the button. has_update selects
// the button, while update_info is what its press requires: with empty information the press does
// nothing.
void GameCard::set_update_available(bool has_update, UpdateInfo update_info) {
  state_.has_update = has_update;
  state_.update_info = std::move(update_info);
  rebuild_footer_buttons();
}

void GameCard::set_installed(bool is_installed, std::string install_path) {
  state_.is_installed = is_installed;
  state_.install_path = std::move(install_path);
  // The new button also drops any percentage or "⏳" the old one was showing.
  rebuild_footer_buttons();
}

void GameCard::set_in_library(bool in_library) {
  state_.in_library = in_library;
  rebuild_footer_buttons();
}

void GameCard::bind(GamePtr game, GameCardState state, GameCardCallbacks callbacks) {
  // Has to be read before state_ is replaced, as it is compared below with the new state's action.
  const auto action_before = chosen_action(state_);
  game_ = std::move(game);
  state_ = std::move(state);
  callbacks_ = std::move(callbacks);
  gradient_colors_ = CardPalette::gradient_colors(*game_);
  show_banner();
  show_content();
  price_->set_full_text(qt_text(price_text(*game_)));
  price_->set_text_colour(price_colour(*game_));
  // Buttons that show just what this state's would are kept; one left busy, in progress or
  // of another kind is made anew.
  if (chosen_action(state_) != action_before || !action_button_untouched())
    rebuild_footer_buttons();
  // A card that stayed on screen under the pointer hears of no new entry.
  set_hovered(underMouse());
}

// Reuses the spare widget when it is a GameCard; it then keeps the parent it has, and the parent
// argument is not used. A null spare or a widget of another class is left untouched and a new card
// is made.
GameCard* GameCard::bound(QWidget* parent, QWidget* spare, GamePtr game, GameCardState state,
                          GameCardCallbacks callbacks) {
  if (auto* card = qobject_cast<GameCard*>(spare)) {
    card->bind(std::move(game), std::move(state), std::move(callbacks));
    return card;
  }
  return new GameCard(parent, std::move(game), std::move(state), std::move(callbacks));
}

// A caption such as "42%", "⏳" or "✅ Gotowe", or a disabled button, counts as touched. A missing
// button counts as untouched; bind finds out by comparing actions whether one is needed now.
bool GameCard::action_button_untouched() const {
  if (action_button_ == nullptr) return true;
  const auto action = chosen_action(state_);
  return action && action_button_->isEnabled() && action_button_->text() == look_of(*action).text;
}

void GameCard::destroy() {
  // Dropped first, so that no press reaches a callback while the card waits for its deletion.
  callbacks_ = {};
  hide();
  deleteLater();
}

// Each press calls a copy of its callback with copies of what it passes: the card may be re-bound
// to another game while the callback runs (a window it opens runs the event loop meanwhile).
void GameCard::press_install() {
  if (!callbacks_.on_install) return;
  // Disabled before the callback runs, so a second click cannot start the same work again, and
  // before the callback has a chance to re-bind the card. The button becomes usable again through
  // update_progress or a rebuild.
  action_button_->setEnabled(false);
  action_button_->setText("⏳");
  const auto install = callbacks_.on_install;
  install(GamePtr(game_));
}

void GameCard::press_play() {
  if (const auto play = callbacks_.on_play) play(game_->id(), std::string(state_.install_path));
}

void GameCard::press_update() {
  // Both the callback and the update information are needed; lacking either, the button stays
  // enabled and unchanged.
  if (!callbacks_.on_update || !has_update_info()) return;
  action_button_->setEnabled(false);
  action_button_->setText("⏳");
  const auto update = callbacks_.on_update;
  // Unlike the other callbacks, this one also receives the card itself.
  update(game_->id(), UpdateInfo(state_.update_info), this);
}

void GameCard::press_menu() {
  if (const auto menu = callbacks_.on_menu)
    menu(GamePtr(game_), state_.is_installed, std::string(state_.install_path));
}

bool GameCard::has_update_info() const { return !state_.update_info.empty(); }

void GameCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // QWidget ignores the press, so one with another mouse button travels on to the parent.
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  if (const auto click = callbacks_.on_click) click(GamePtr(game_));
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
  // Entering, leaving and re-binding all come through here; only a real change costs a repaint.
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  update();
}

// The border is not a stroke: the whole card is filled in the border colour and a smaller card is
// painted over it. Hovered, the inset is 2 and the inner radius 16 - 2 = 14, otherwise 1 and 15,
// which keeps the rim equally wide around the corners.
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
