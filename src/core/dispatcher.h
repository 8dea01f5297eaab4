#pragma once

#include <functional>
#include <memory>

// Workers hand results to the UI thread only through post(). The widget layer installs a
// dispatcher that runs functions on the UI thread; tests install a manual one. Without a
// dispatcher (before start, after shutdown) posted functions are dropped.
namespace zorvex::ui {

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  // Runs fn on the UI thread after at least delay_ms milliseconds. Callable from any thread.
  virtual void post(std::function<void()> fn, int delay_ms) = 0;
};

void set_dispatcher(std::shared_ptr<Dispatcher> dispatcher);

void post(std::function<void()> fn, int delay_ms = 0);

// As post(), but fn runs only if the guard's owner still exists when its turn comes: an answer
// for a view that has gone is dropped.
void post(std::weak_ptr<const void> guard, std::function<void()> fn, int delay_ms = 0);

}  // namespace zorvex::ui
