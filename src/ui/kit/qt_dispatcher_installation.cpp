/*
 * Passes a new QtDispatcher to set_dispatcher, then withdraws and closes it on destruction.
 */
#include "ui/kit/qt_dispatcher_installation.h"

namespace zorvex::ui {

QtDispatcherInstallation::QtDispatcherInstallation()
    : dispatcher_(std::make_shared<QtDispatcher>()) {
  set_dispatcher(dispatcher_);
}

QtDispatcherInstallation::~QtDispatcherInstallation() {
  set_dispatcher(nullptr);
  dispatcher_->close();
}

// Built directly in the caller's object, since the type cannot be copied.
QtDispatcherInstallation install_qt_dispatcher() { return {}; }

}  // namespace zorvex::ui
