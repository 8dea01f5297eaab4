#pragma once

#include <memory>

class QApplication;

namespace zorvex {

// The line the launcher prints, and its exit status, when no display can be opened.
inline constexpr const char* NO_DISPLAY_TEXT =
    "❌ Nie można otworzyć ekranu: launcher potrzebuje pulpitu graficznego (X11 lub Wayland)";
inline constexpr int NO_DISPLAY_EXIT_CODE = 1;

// Creates the application. Without a display Qt would print its own diagnosis and abort; the
// launcher prints NO_DISPLAY_TEXT instead and ends with NO_DISPLAY_EXIT_CODE. What Qt says
// while it starts is held back and passed on only when the start succeeds.
std::unique_ptr<QApplication> start_application(int& argc, char** argv);

}  // namespace zorvex
