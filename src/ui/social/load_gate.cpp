/*
 * Lets one load run at a time and merges the requests made meanwhile into a single rerun.
 */
#include "ui/social/load_gate.h"

#include <utility>

namespace zorvex::social_views {

bool LoadGate::begin(bool force) {
  if (!loading_) {
    loading_ = true;
    return true;
  }
  // Waiting requests of false, true, false leave true.
  waiting_ = waiting_.value_or(false) || force;
  return false;
}

std::optional<bool> LoadGate::end() {
  loading_ = false;
  return std::exchange(waiting_, std::nullopt);
}

}  // namespace zorvex::social_views
