#pragma once

#include <functional>

class QApplication;

namespace zorvex {

class ZorvexLauncher;

// The launcher's start-up sequence and event loop. `on_window` is told the main window as soon
// as it exists, before the event loop runs (the start-up benchmark watches its first paint).
int run_launcher(QApplication& app, const std::function<void(ZorvexLauncher&)>& on_window = {});

}  // namespace zorvex
