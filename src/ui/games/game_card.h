#pragma once

#include "client/game_record.h"
#include "ui/games/card_palette.h"
#include "ui/kit/view_guard.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

class QHBoxLayout;
class QVBoxLayout;

namespace zorvex::ui {

class BadgeLabel;
class ElidedLabel;
class EmojiLabel;
class RoundedPanel;
class ThemedButton;

// The update check's record for one game; null or an empty object when there is none.
using UpdateInfo = nlohmann::ordered_json;

struct GameCardState {
  bool in_library = false;
  bool is_installed = false;
  std::string install_path;
  bool has_update = false;
  UpdateInfo update_info;
  // A library game whose download was paused: the card offers to resume it instead of a new
  // install (the install callback serves both, the download dialog knows the difference).
  bool download_paused = false;
};

class GameCard;

// What the owner does for the card's controls; an absent callback makes its control do nothing.
struct GameCardCallbacks {
  std::function<void(const GamePtr& game)> on_click;
  std::function<void(const GamePtr& game)> on_install;
  std::function<void()> on_uninstall;  // held for the owner: no control of the card fires it
  std::function<void(const std::string& game_id, const std::string& install_path)> on_play;
  std::function<void(const GamePtr& game, bool is_installed, const std::string& install_path)>
      on_menu;
  std::function<void(const std::string& game_id, const UpdateInfo& update_info, GameCard* card)>
      on_update;
  std::function<void()> on_remove;  // held for the owner, like on_uninstall
};

// The tile of one game in the store grid and the library list: a banner in the game's colours
// with its icon and badges, its name and developer, and a footer with the price, the button for
// what the game's state allows, and the menu button. It only shows and forwards: every action
// goes to the owner's callbacks. A store holds a thousand of them, so the card paints its frame,
// banner and badges itself instead of styling each part with a style sheet, and a grid re-binds
// the cards that scroll out of reach to the games that come into it instead of making new ones.
class GameCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int CARD_WIDTH = 320;
  static constexpr int CARD_HEIGHT = 420;
  static constexpr int PROGRESS_RESET_DELAY_MS = 2000;

  GameCard(QWidget* parent, GamePtr game, GameCardState state = {},
           GameCardCallbacks callbacks = {});

  // Shows progress on the action button: "45%", then at 100 "✅ Gotowe" and, a little later,
  // the state's own text again. `status` is not shown.
  void update_progress(int progress, const std::string& status);

  // Each setter stores its values and rebuilds the footer buttons; the banner and the content
  // keep what they showed at construction.
  void set_update_available(bool has_update, UpdateInfo update_info = {});
  void set_installed(bool is_installed, std::string install_path = {});
  void set_in_library(bool in_library);

  // Shows another game in another state with other callbacks, as a card made for them would:
  // nothing of the game shown before stays (texts, colours, badges, tooltips, buttons).
  void bind(GamePtr game, GameCardState state, GameCardCallbacks callbacks);
  // `spare` re-bound when it is a card, else a new card in `parent`: a grid's card maker.
  static GameCard* bound(QWidget* parent, QWidget* spare, GamePtr game, GameCardState state,
                         GameCardCallbacks callbacks);

  // Drops every callback first, so that no late event reaches the owner, then goes away.
  void destroy();

  const GamePtr& game() const { return game_; }
  const GameCardState& state() const { return state_; }
  const GameCardCallbacks& callbacks() const { return callbacks_; }
  const GradientColors& gradient_colors() const { return gradient_colors_; }
  ThemedButton* action_button() const { return action_button_; }  // null on store cards
  ThemedButton* menu_button() const { return menu_button_; }
  bool hovered() const { return hovered_; }

  QSize sizeHint() const override { return {CARD_WIDTH, CARD_HEIGHT}; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build_banner();
  void build_content();
  void build_footer();
  // What the banner and the content show for game_ and state_; the badge and the version line
  // are made the first time a game needs them.
  void show_banner();
  void show_content();
  void show_update_badge(bool shown);
  void show_version_line(bool shown);
  void build_footer_buttons();
  void rebuild_footer_buttons();
  void set_hovered(bool hovered);
  void press_install();
  void press_play();
  void press_update();
  void press_menu();
  bool has_update_info() const;
  bool action_button_untouched() const;

  GamePtr game_;
  GameCardState state_;
  GameCardCallbacks callbacks_;
  GradientColors gradient_colors_;
  RoundedPanel* banner_ = nullptr;
  RoundedPanel* light_ = nullptr;
  EmojiLabel* icon_ = nullptr;
  BadgeLabel* pegi_ = nullptr;
  RoundedPanel* update_badge_ = nullptr;
  QVBoxLayout* content_lines_ = nullptr;
  ElidedLabel* name_ = nullptr;
  ElidedLabel* developer_ = nullptr;
  QWidget* version_line_ = nullptr;
  ElidedLabel* version_ = nullptr;
  ElidedLabel* price_ = nullptr;
  QHBoxLayout* footer_buttons_ = nullptr;
  ThemedButton* action_button_ = nullptr;
  ThemedButton* menu_button_ = nullptr;
  bool hovered_ = false;
  ViewGuard guard_;
};

}  // namespace zorvex::ui
