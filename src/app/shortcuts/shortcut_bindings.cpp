/*
 * Compares key presses sent to the launcher's widgets with a table of key sequences and runs the
 * action of the one that matches. The table is filled once, in the constructor, which then
 * installs the object as an event filter on the application. A match ends the event's journey;
 * anything else goes on to the base class. As a child of the bound window, the object is deleted
 * along with it.
 */
#include "app/shortcuts/shortcut_bindings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>

namespace zorvex {

void ShortcutBindings::bind(QWidget* window, const Actions& actions) {
  new ShortcutBindings(window, actions);
}

ShortcutBindings::ShortcutBindings(QWidget* window, const Actions& actions) : QObject(window) {
  const auto to_view = [&actions](std::string view) {
    // The nav function is copied into the lambda, because the caller's Actions is only borrowed
    // during construction.
    return [nav = actions.nav, view = std::move(view)] { nav(view); };
  };
  const std::vector<std::pair<const char*, std::function<void()>>> keys = {
      {"Ctrl+S", to_view("store")},
      {"Ctrl+L", to_view("library")},
      {"Ctrl+F", to_view("friends")},
      {"Ctrl+N", to_view("notifications")},
      {"Ctrl+Q", actions.confirm_exit},
      {"Ctrl+R", actions.refresh_current_view},
      {"Ctrl+H", actions.show_shortcuts_help},
      {"Ctrl+U", actions.manual_check_updates},
  };
  for (const auto& [sequence, action] : keys)
    if (action) table_.emplace_back(QKeySequence(sequence), action);
  QApplication::instance()->installEventFilter(this);
}

bool ShortcutBindings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // The remaining modifiers must match exactly: Ctrl+Shift+S does not trigger Ctrl+S.
  const QKeySequence pressed(
      QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key->key())));
  for (const auto& [sequence, action] : table_) {
    if (sequence != pressed) continue;
    // Held keys repeat: one press, one action. The action may take the window, and this with
    // it, away: nothing of this is touched after it.
    if (!key->isAutoRepeat()) {
      // Running a copy keeps the callable alive even if the action destroys table_.
      const std::function<void()> run = action;
      run();
    }
    // Repeats are swallowed too, so a held shortcut never reaches the focused widget.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zorvex
