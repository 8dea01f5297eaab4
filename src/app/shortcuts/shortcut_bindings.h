#pragma once

#include <functional>
#include <string_view>

class QWidget;

namespace zorvex {

// The launcher's keyboard shortcuts, bound application-wide so that they work in every window
// of the launcher.
class ShortcutBindings {
 public:
  struct Actions {
    std::function<void(std::string_view view)> nav;  // Ctrl+S, Ctrl+L, Ctrl+F, Ctrl+N
    std::function<void()> confirm_exit;              // Ctrl+Q
    std::function<void()> refresh_current_view;      // Ctrl+R
    std::function<void()> show_shortcuts_help;       // Ctrl+H
    std::function<void()> manual_check_updates;      // Ctrl+U; empty: not bound
  };

  // The shortcuts belong to `window` and go with it.
  static void bind(QWidget* window, const Actions& actions);
};

}  // namespace zorvex
