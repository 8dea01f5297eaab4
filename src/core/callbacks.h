#pragma once

#include <utility>

namespace zorvex {

// Calls a caller's callback when it is set; whatever it throws is swallowed, so that a failing
// observer never ends the job that reports to it.
template <typename Callback, typename... Args>
void call_ignoring_failure(const Callback& callback, Args&&... args) {
  if (!callback) return;
  try {
    callback(std::forward<Args>(args)...);
  } catch (...) {
  }
}

}  // namespace zorvex
