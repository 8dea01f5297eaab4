#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zorvex {

namespace ui {
class ThemedButton;
}
class NotificationBadge;

// The five view buttons of the sidebar, in navigation order; the notifications button carries
// the unread badge.
class NavigationColumn : public QWidget {
  Q_OBJECT

 public:
  static constexpr int BUTTON_HEIGHT = 45;

  NavigationColumn(QWidget* parent, std::function<void(std::string_view view)> on_nav);

  // The shown view's button in the accent colour with black text, the others plain.
  void highlight(std::string_view view);

  const std::map<std::string, ui::ThemedButton*, std::less<>>& buttons() const {
    return buttons_;
  }
  NotificationBadge* badge() const { return badge_; }

 private:
  std::map<std::string, ui::ThemedButton*, std::less<>> buttons_;
  NotificationBadge* badge_ = nullptr;
};

}  // namespace zorvex
