#pragma once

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

// The launcher's start-up sequence and event loop. `on_window` is told the main window as soon
// as it exists, before the event loop runs (the start-up benchmark watches its first paint).
// Returns at once, without a window, when another launcher runs on the same HOME.
int run_launcher(QApplication& app, const std::function<void(ZorvexLauncher&)>& on_window = {});

// The fatal path's message box: a StartupFailure's own words, else a general Polish text (the
// failure's own, often English, text is on the console).
void show_fatal_failure(std::exception_ptr failure);

}  // namespace zorvex
