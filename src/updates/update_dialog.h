#pragma once

#include "ui/kit/view_guard.h"
#include "updates/game_update_manager.h"
#include "updates/update_info.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

class QHBoxLayout;

namespace zorvex::ui {

class ElidedLabel;
class GameCard;
class ThemedButton;
class ThemedLabel;
class ThemedProgressBar;

// The window through which the user starts and follows one game's update: the versions, the
// size change, what is new, the progress and the buttons. The game's card (when given) offers
// the update again unless the game was updated. Closed, the dialog goes at once; what the update
// reports afterwards is dropped, and a cancelled update ends in the manager.
class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 550;  // WINDOW_SIZE "550x500"
  static constexpr int HEIGHT = 500;
  static constexpr int AUTO_CLOSE_DELAY_MS = 3000;
  static constexpr int BAR_WIDTH = 450;
  static constexpr int BAR_HEIGHT = 20;
  static constexpr int CHANGELOG_HEIGHT = 120;

  // Called after a successful update only, on the UI thread.
  using OnComplete = std::function<void(bool success, const std::string& message)>;

  enum class ButtonState { idle, updating, retry };

  UpdateDialog(QWidget* parent, std::string game_id, update_info::Record update_info,
               OnComplete on_complete, GameCard* game_card, GameUpdateManager& manager);

  // What the update reports, on the UI thread.
  void show_progress(int progress, const QString& status);
  void show_completion(bool success, const QString& message);

  ThemedProgressBar* bar() const { return bar_; }
  ThemedLabel* percentage() const { return percentage_; }
  ElidedLabel* status() const { return status_; }
  ThemedLabel* size_line() const { return size_line_; }  // null when a size is not known
  ThemedButton* start_button() const { return start_button_; }
  ThemedButton* cancel_button() const { return cancel_button_; }
  ThemedButton* later_button() const { return later_button_; }
  ButtonState button_state() const { return button_state_; }
  bool updating() const { return updating_; }

  // The window's close button and Escape: during an update, only when the user confirms.
  void reject() override;
  void done(int result) override;

 private:
  void build_versions_panel();
  void build_changelog_panel();
  void build_buttons();
  void start();
  void cancel();
  void set_button_state(ButtonState state);
  void set_status(const QString& text, const char* color_key);
  void close_dialog();

  std::string game_id_;
  update_info::Record info_;
  OnComplete on_complete_;
  QPointer<GameCard> card_;
  GameUpdateManager& manager_;
  QHBoxLayout* buttons_ = nullptr;
  ThemedProgressBar* bar_ = nullptr;
  ThemedLabel* percentage_ = nullptr;
  ElidedLabel* status_ = nullptr;
  ThemedLabel* size_line_ = nullptr;
  ThemedButton* start_button_ = nullptr;
  ThemedButton* cancel_button_ = nullptr;
  ThemedButton* later_button_ = nullptr;
  ButtonState button_state_ = ButtonState::idle;
  bool updating_ = false;
  bool updated_ = false;
  bool closed_ = false;
  ViewGuard guard_;
};

// "💾 1200 MB → 1350 MB (+150 MB)"; without the bracket when both sizes are equal.
QString size_change_text(double current_mb, double new_mb);

}  // namespace zorvex::ui
