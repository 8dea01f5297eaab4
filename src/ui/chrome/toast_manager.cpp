/*
 * Opens toasts and keeps a bounded list of them, oldest first. The list holds guarded pointers
 * because toasts delete themselves.
 */
#include "ui/chrome/toast_manager.h"

#include <algorithm>

namespace zorvex::ui {

ToastManager::ToastManager(QWidget* parent, int fade_step_ms)
    : parent_(parent), fade_step_ms_(fade_step_ms) {}

// The caller must hold lock_. A toast that was told to go is still a live object until its
// deferred deletion, so is_destroyed() is asked as well as the null pointer.
void ToastManager::forget_gone() {
  std::erase_if(toasts_, [](const QPointer<ToastNotification>& toast) {
    return toast.isNull() || toast->is_destroyed();
  });
}

ToastNotification* ToastManager::show(const QString& message, const std::string& type,
                                      const QString& title, std::function<void()> on_click,
                                      std::optional<int> duration) {
  std::lock_guard lock(lock_);
  forget_gone();
  if (static_cast<int>(toasts_.size()) >= MAX_TOASTS) {
    // Toasts are appended, so the front is the oldest; forget_gone() has just removed null
    // entries, so it can be dereferenced.
    toasts_.front()->destroy_now();
    toasts_.erase(toasts_.begin());
  }
  auto* toast = new ToastNotification(parent_, message, type, title, std::move(on_click),
                                      duration, fade_step_ms_);
  toasts_.emplace_back(toast);
  return toast;
}

void ToastManager::clear_all() {
  std::lock_guard lock(lock_);
  for (const auto& toast : toasts_)
    if (toast) toast->destroy_now();
  toasts_.clear();
}

std::vector<ToastNotification*> ToastManager::toasts() {
  std::lock_guard lock(lock_);
  forget_gone();
  return {toasts_.begin(), toasts_.end()};
}

}  // namespace zorvex::ui
