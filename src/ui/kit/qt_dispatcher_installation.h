#pragma once

#include "ui/kit/qt_dispatcher.h"

#include <memory>

namespace zorvex::ui {

// Keeps the Qt dispatcher installed while it lives. Create it on the UI thread once the
// application object exists and let it go before that object: from then on, posts are dropped.
class QtDispatcherInstallation {
 public:
  QtDispatcherInstallation();
  ~QtDispatcherInstallation();
  QtDispatcherInstallation(const QtDispatcherInstallation&) = delete;
  QtDispatcherInstallation& operator=(const QtDispatcherInstallation&) = delete;

 private:
  std::shared_ptr<QtDispatcher> dispatcher_;
};

[[nodiscard]] QtDispatcherInstallation install_qt_dispatcher();

}  // namespace zorvex::ui
