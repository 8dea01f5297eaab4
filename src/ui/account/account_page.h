#pragma once

#include "client/auth_manager.h"
#include "core/task_group.h"
#include "ui/kit/view_guard.h"

#include <QWidget>

#include <functional>

namespace zorvex::ui {

class ThemedButton;
class ThemedEntry;
class ThemedLabel;

// What both tabs of the sign-in window share: a centred column of an emoji, a heading,
// entries, an error label and buttons, and running one account call at a time off the UI
// thread while its button shows that it is busy.
class AccountPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int EMOJI_SIZE = 80;
  static constexpr int HEADING_SIZE = 24;
  static constexpr int ENTRY_WIDTH = 300;
  static constexpr int ENTRY_HEIGHT = 45;
  static constexpr int ERROR_WRAP_WIDTH = 400;

  QString error_text() const;

 protected:
  AccountPage(QWidget* parent, AuthManager& auth, const char* emoji, const QString& heading);

  ThemedEntry* add_entry(const QString& placeholder, bool masked = false);
  void add_error_label();
  // Buttons go below the error label, in the order they are added.
  void add_button(ThemedButton* button);
  // Keeps the column at the top of the tab.
  void finish_layout();

  void show_error(const QString& text);
  // Runs `call` on a worker; meanwhile `button` is disabled and shows `busy_text`. Back on the
  // UI thread, unless the page has gone by then, the button returns to its old text and state
  // and a success runs `on_success`, a failure shows its message.
  void run_busy(ThemedButton* button, const QString& busy_text, std::function<AuthResult()> call,
                std::function<void()> on_success);

  AuthManager& auth_;

 private:
  ThemedLabel* error_label_ = nullptr;
  ViewGuard guard_;
  TaskGroup workers_;
};

}  // namespace zorvex::ui
