#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <optional>
#include <string_view>

namespace zorvex::ui {

struct Greeting {
  std::string_view emoji;
  std::string_view text;
};

// The greeting of a local hour: morning from 6, afternoon from 12, evening from 18, night from 22.
Greeting greeting_for_hour(int hour);

// The greeting over the main window after sign-in: by the hour of the local clock, with the
// user's name, closing itself after 10 seconds. Modal; deleted on close.
class GreetingPopup : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* TITLE = "Witaj w Zorvex Launcher!";
  static constexpr int WIDTH = 450;
  static constexpr int HEIGHT = 250;
  static constexpr int CLOSE_AFTER_MS = 10000;

  struct Options {
    // Plays an interface sound ("notification" at opening, "click" at closing); may be empty.
    std::function<void(std::string_view action)> play;
    // "🔕 Nie pokazuj więcej": stores that the greeting is not wanted; may throw.
    std::function<void()> never_again;
    int hour = -1;  // the local hour; -1: the clock's
    int close_after_ms = CLOSE_AFTER_MS;
  };

  // `username` the signed-in user's name; without one "Graczu".
  GreetingPopup(QWidget* parent, const std::optional<QString>& username, Options options);

 protected:
  void done(int result) override;

 private:
  Options options_;
  QTimer close_timer_;
  bool closed_ = false;
};

}  // namespace zorvex::ui
