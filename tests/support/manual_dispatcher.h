#pragma once

#include "core/dispatcher.h"

#include <functional>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <optional>
#include <vector>

namespace zorvex::testing {

// Collects posted functions; the test runs them on its own thread when it chooses, with a
// virtual millisecond clock for delays.
class ManualDispatcher final : public ui::Dispatcher {
 public:
  void post(std::function<void()> fn, int delay_ms) override {
    std::lock_guard lock(mutex_);
    pending_.push_back({now_ms_ + delay_ms, sequence_++, std::move(fn)});
  }

  // Runs everything due at the current virtual time, including what those functions post.
  int run_due() {
    int ran = 0;
    while (auto fn = take_due()) {
      (*fn)();
      ++ran;
    }
    return ran;
  }

  // Runs the first function due at the current virtual time only; false when none is.
  bool run_next() {
    auto fn = take_due();
    if (!fn) return false;
    (*fn)();
    return true;
  }

  // Moves virtual time forward, running what falls due on the way, in order.
  void advance(int ms) {
    const long target = now_ms_ + ms;
    for (;;) {
      run_due();
      std::lock_guard lock(mutex_);
      long next = target + 1;
      for (const auto& item : pending_) next = std::min(next, item.due_ms);
      if (next > target) break;
      now_ms_ = next;
    }
    std::lock_guard lock(mutex_);
    now_ms_ = target;
  }

  size_t pending() {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

  // Waits until workers have posted `count` functions in all (threads finishing, no interval);
  // false when they have not within ten seconds.
  bool wait_for_pending(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pending() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // Runs what falls due at the current virtual time, as workers post it, until `done` holds;
  // false when it does not within ten seconds. For a wait on one particular answer when other
  // posts may already be pending.
  bool run_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      run_due();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
  }

 private:
  struct Item {
    long due_ms;
    long sequence;
    std::function<void()> fn;
  };

  std::optional<std::function<void()>> take_due() {
    std::lock_guard lock(mutex_);
    auto best = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
      if (it->due_ms <= now_ms_ &&
          (best == pending_.end() || it->due_ms < best->due_ms ||
           (it->due_ms == best->due_ms && it->sequence < best->sequence)))
        best = it;
    if (best == pending_.end()) return std::nullopt;
    auto fn = std::move(best->fn);
    pending_.erase(best);
    return fn;
  }

  std::mutex mutex_;
  std::vector<Item> pending_;
  long now_ms_ = 0;
  long sequence_ = 0;
};

}  // namespace zorvex::testing
