#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;

namespace zorvex {

// The launcher's keyboard shortcuts, heard application-wide: in every window of the launcher,
// the sign-in window, dialogs and modal windows included, and while the main window is hidden.
// (A QShortcut of the application context fires only while its owner is visible and not behind
// a modal window.) The keys are taken before the focused widget sees them.
class ShortcutBindings : public QObject {
  Q_OBJECT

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ShortcutBindings(QWidget* window, const Actions& actions);

  std::vector<std::pair<QKeySequence, std::function<void()>>> table_;
};

}  // namespace zorvex
