#pragma once

#include <chrono>
#include <thread>

namespace zorvex::testing {

// Waits for what another thread or process does: true as soon as `condition` holds, false when
// it has not within ten seconds. The ten seconds only bound a failing test.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zorvex::testing
