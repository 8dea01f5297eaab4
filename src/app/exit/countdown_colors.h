#pragma once

#include <string_view>

namespace zorvex {

// The colour of a countdown number: calm at first, amber from 5 seconds left, red from 3.
// The exit countdown and the update countdown share it.
std::string_view countdown_color(int seconds_left);

}  // namespace zorvex
