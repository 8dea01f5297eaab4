#pragma once

#include <optional>

namespace zorvex::social_views {

// The loading flag of one list. A load asked for while the list loads is not dropped: it runs
// once when the running load ends, forced if any of the waiting asks was. UI thread only.
class LoadGate {
 public:
  // True when the load may start now; else it is remembered.
  bool begin(bool force);
  // The running load has ended: the forced flag of the load to run next, if one was asked for.
  std::optional<bool> end();
  bool loading() const { return loading_; }

 private:
  bool loading_ = false;
  std::optional<bool> waiting_;
};

}  // namespace zorvex::social_views
