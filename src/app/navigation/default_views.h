#pragma once

namespace zorvex {

class Navigator;

// Registers the builder of every view of the main window.
void register_default_views(Navigator& navigator);

}  // namespace zorvex
