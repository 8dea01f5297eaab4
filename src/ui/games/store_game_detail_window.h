#pragma once

#include "client/game_record.h"
#include "core/task_group.h"
#include "ui/games/screenshot_loader.h"
#include "ui/kit/close_when_idle.h"
#include "ui/kit/view_guard.h"

#include <QDialog>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zorvex::ui {

class ScreenshotCarousel;
class ThemedButton;
class ThemedLabel;

// What the window asks of the rest of the launcher.
struct StoreDetailServices {
  // The library client's add_to_library_server: (true, the server's answer) or (false, the
  // error text or the server's error object).
  std::function<std::pair<bool, nlohmann::ordered_json>(const std::string& game_id)> add_to_library;
  // Sends one request; the screenshots are fetched through it.
  SendRequest send;
};

// The store's modal page of one game: header, description, details, screenshots and the button
// that adds the game to the user's library. It shows itself when built and, once closed, goes
// away as soon as its workers have finished, so closing never waits for the network.
class StoreGameDetailWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WINDOW_WIDTH = 900;
  static constexpr int WINDOW_HEIGHT = 700;
  static constexpr int HEADER_HEIGHT = 200;
  static constexpr int ICON_FONT_SIZE = 100;
  static constexpr int TITLE_FONT_SIZE = 28;
  static constexpr int SMALLEST_TITLE_FONT_SIZE = 18;
  static constexpr int PRICE_FONT_SIZE = 32;

  StoreGameDetailWindow(QWidget* parent, GamePtr game, std::function<void()> on_add_callback,
                        StoreDetailServices services);
  ~StoreGameDetailWindow() override;

  const GamePtr& game() const { return game_; }
  ThemedButton* add_button() const { return add_button_; }
  ScreenshotCarousel* carousel() const { return carousel_; }  // null without screenshots

  void done(int result) override;

 private:
  void build_header(QWidget* page);
  void build_description(QWidget* page);
  void build_details(QWidget* page);
  void build_screenshots(QWidget* page);
  void build_actions(QWidget* page);
  void start_loading_screenshots();
  void add_to_library();
  void on_add_answer(bool success, const nlohmann::ordered_json& result);
  QString add_button_text() const;

  GamePtr game_;
  std::function<void()> on_add_callback_;
  StoreDetailServices services_;
  ThemedButton* add_button_ = nullptr;
  ScreenshotCarousel* carousel_ = nullptr;
  CloseWhenIdle lifetime_{*this};
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers were handed goes
};

}  // namespace zorvex::ui
