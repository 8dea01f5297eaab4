#pragma once

#include <memory>

namespace zorvex::ui {

// A view owns one and passes guard() with what it posts to the UI thread, so an answer that
// arrives after the view has gone is dropped:
//   ui::post(guard_.guard(), [this, games] { show(games); });
// Take guard() on the UI thread, before handing work to a worker, and let the worker carry it.
class ViewGuard {
 public:
  ViewGuard() = default;
  ViewGuard(const ViewGuard&) = delete;
  ViewGuard& operator=(const ViewGuard&) = delete;

  std::weak_ptr<const void> guard() const { return alive_; }

 private:
  std::shared_ptr<const void> alive_ = std::make_shared<char>();
};

}  // namespace zorvex::ui
