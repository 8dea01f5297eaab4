#pragma once

namespace zorvex::ui {

// What the Discord presence hears of navigation.
class ViewPresence {
 public:
  virtual ~ViewPresence() = default;
  virtual void set_browsing_store() = 0;
  virtual void set_browsing_library() = 0;
};

}  // namespace zorvex::ui
