#pragma once

#include "app/lifecycle/step_sequence.h"

#include <exception>
#include <functional>
#include <stdexcept>

class QApplication;

namespace zorvex {

class ZorvexLauncher;

// A failure that ends the start, with the user's words for it: what() names the file and the
// cause in Polish.
class StartupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Who watches the start (the start-up benchmark: the first paint and where the time goes).
struct LaunchWatch {
  // Told the main window as soon as it exists, before the event loop runs.
  std::function<void(ZorvexLauncher&)> on_window;
  // Told each named step of the start, of the main window's construction and of its main
  // interface just before it runs.
  StepSequence::Observer on_step;
};

// The launcher's start-up sequence and event loop. Returns at once, without a window, when
// another launcher runs on the same HOME.
int run_launcher(QApplication& app, const LaunchWatch& watch = {});

// The fatal path's message box: a StartupFailure's own words, else a general Polish text (the
// failure's own, often English, text is on the console).
void show_fatal_failure(std::exception_ptr failure);

}  // namespace zorvex
