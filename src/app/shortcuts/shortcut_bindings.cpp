#include "app/shortcuts/shortcut_bindings.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace zorvex {

void ShortcutBindings::bind(QWidget* window, const Actions& actions) {
  const auto to_view = [&actions](std::string view) {
    return [nav = actions.nav, view = std::move(view)] { nav(view); };
  };
  const std::vector<std::pair<const char*, std::function<void()>>> table = {
      {"Ctrl+S", to_view("store")},
      {"Ctrl+L", to_view("library")},
      {"Ctrl+F", to_view("friends")},
      {"Ctrl+N", to_view("notifications")},
      {"Ctrl+Q", actions.confirm_exit},
      {"Ctrl+R", actions.refresh_current_view},
      {"Ctrl+H", actions.show_shortcuts_help},
      {"Ctrl+U", actions.manual_check_updates},
  };
  for (const auto& [keys, action] : table) {
    if (!action) continue;
    auto* shortcut = new QShortcut(QKeySequence(keys), window);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, action);
  }
}

}  // namespace zorvex
