#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zorvex {

// A restartable UI-thread timer: a burst of calls leads to one callback `wait_ms` after the
// last of them. The timer runs through ui::post, so it fires on the UI thread, and it belongs
// to an owner: when the owner's guard has gone the callback is dropped. UI thread only.
class Debouncer {
 public:
  static constexpr int DEFAULT_WAIT_MS = 300;

  explicit Debouncer(int wait_ms = DEFAULT_WAIT_MS);
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;

  // Cancels the pending timer, if any, and starts a new one for `owner`.
  void debounce(std::weak_ptr<const void> owner, std::function<void()> callback);
  void cancel();
  bool is_pending() const { return state_->pending_id != 0; }
  int wait_ms() const { return wait_ms_; }

 private:
  struct State {
    std::uint64_t pending_id = 0;  // 0: no timer pending
    std::uint64_t last_id = 0;
  };

  int wait_ms_;
  // Shared with the posted timers, which find out through it whether they are still the
  // pending one and whether the debouncer still exists.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zorvex
