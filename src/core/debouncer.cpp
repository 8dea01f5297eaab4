/*
 * Restarts a timer by numbering: posted timers are not withdrawn, but one whose number is no
 * longer pending does nothing when it fires.
 */
#include "core/debouncer.h"

#include "core/dispatcher.h"

namespace zorvex {

Debouncer::Debouncer(int wait_ms) : wait_ms_(wait_ms) {}

void Debouncer::debounce(std::weak_ptr<const void> owner, std::function<void()> callback) {
  const std::uint64_t id = ++state_->last_id;
  state_->pending_id = id;
  const std::weak_ptr<State> state = state_;
  ui::post(
      std::move(owner),
      [state, id, callback = std::move(callback)] {
        const auto alive = state.lock();
        if (!alive || alive->pending_id != id) return;
        // Cleared before the call, so a timer the callback starts stays pending.
        alive->pending_id = 0;
        callback();
      },
      wait_ms_);
}

void Debouncer::cancel() { state_->pending_id = 0; }

}  // namespace zorvex
