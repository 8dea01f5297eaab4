/*
 * Keeps the one installed dispatcher behind a mutex and forwards posted work to it.
 */
#include "core/dispatcher.h"

#include <mutex>

namespace zorvex::ui {
namespace {

std::mutex& dispatcher_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Dispatcher>& installed() {
  static std::shared_ptr<Dispatcher> dispatcher;
  return dispatcher;
}

// Returns a shared copy, so the dispatcher outlives a replacement during the post and the mutex is
// not held meanwhile.
std::shared_ptr<Dispatcher> current() {
  std::lock_guard lock(dispatcher_mutex());
  return installed();
}

}  // namespace

void set_dispatcher(std::shared_ptr<Dispatcher> dispatcher) {
  std::lock_guard lock(dispatcher_mutex());
  installed() = std::move(dispatcher);
}

void post(std::function<void()> fn, int delay_ms) {
  // With no dispatcher installed, the work is dropped.
  if (const auto dispatcher = current()) dispatcher->post(std::move(fn), delay_ms);
}

void post(std::weak_ptr<const void> guard, std::function<void()> fn, int delay_ms) {
  post(
      [guard = std::move(guard), fn = std::move(fn)] {
        // Checked when the work runs; `alive` holds the guard until `fn` returns.
        if (const auto alive = guard.lock()) fn();
      },
      delay_ms);
}

}  // namespace zorvex::ui
