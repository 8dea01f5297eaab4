#pragma once

#include "ui/kit/themed_frame.h"

#include <functional>
#include <optional>
#include <string_view>

namespace zorvex {

namespace ui {
class ScrollColumn;
}

class NavigationColumn;
class UserCard;

// The fixed-width column on the left: logo, side widgets, the user's card and the view buttons,
// scrolling when the window is too low for all of them.
class Sidebar : public ui::ThemedFrame {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 320;

  struct Actions {
    std::function<void(std::string_view view)> nav;
    std::function<void()> logout;
    std::function<void()> show_stats;  // empty while there is no statistics window
    // Builds the weather card into the given parent; empty: no weather card.
    std::function<QWidget*(QWidget* parent)> weather;
    // Builds the radio card below it; empty: no radio card.
    std::function<QWidget*(QWidget* parent)> radio;
  };

  // `username` is the signed-in user; without one the sidebar has no user card.
  Sidebar(QWidget* parent, const std::optional<QString>& username, Actions actions);

  NavigationColumn* navigation() const { return navigation_; }
  // The height that shows the whole column without scrolling.
  int content_height() const;
  UserCard* user_card() const { return user_card_; }

 private:
  ui::ScrollColumn* scroll_ = nullptr;
  NavigationColumn* navigation_ = nullptr;
  UserCard* user_card_ = nullptr;
};

}  // namespace zorvex
