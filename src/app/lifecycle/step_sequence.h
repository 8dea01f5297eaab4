#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// A fixed order of named steps: the main window's construction, its managers and its shutdown
// are written as such lists, so that the order reads at a glance and a test can watch it.
class StepSequence {
 public:
  enum class IfFails {
    stop,    // the failure ends the sequence and reaches the caller
    report,  // `failure_line` is printed with the error in place of {}; the next step runs
    ignore,  // nothing is printed; the next step runs
  };

  struct Step {
    std::string name;
    std::function<void()> action;
    IfFails if_fails = IfFails::stop;
    std::string failure_line = {};
  };

  // Told each step's name just before it runs.
  using Observer = std::function<void(std::string_view step)>;

  explicit StepSequence(std::vector<Step> steps) : steps_(std::move(steps)) {}

  void run(const Observer& observer = {}) const;

 private:
  std::vector<Step> steps_;
};

}  // namespace zorvex
