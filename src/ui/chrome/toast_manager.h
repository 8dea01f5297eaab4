#pragma once

#include "ui/chrome/toast_notification.h"

#include <QPointer>

#include <mutex>
#include <vector>

namespace zorvex::ui {

// Keeps at most MAX_TOASTS toasts open over one parent window; a further toast replaces the
// oldest at once.
class ToastManager {
 public:
  static constexpr int MAX_TOASTS = 5;

  // fade_step_ms is for tests only.
  explicit ToastManager(QWidget* parent,
                        int fade_step_ms = ToastNotification::FADE_STEP_MS);

  ToastNotification* show(const QString& message, const std::string& type = "info",
                          const QString& title = {}, std::function<void()> on_click = {},
                          std::optional<int> duration = std::nullopt);
  void clear_all();

  // The open toasts, oldest first.
  std::vector<ToastNotification*> toasts();

 private:
  void forget_gone();

  QWidget* parent_;
  int fade_step_ms_;
  std::mutex lock_;
  std::vector<QPointer<ToastNotification>> toasts_;
};

}  // namespace zorvex::ui
