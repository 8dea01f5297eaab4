/*
 * Picks a colour by testing the smaller limit first: 3 gives red, 4 amber, 6 blue.
 */
#include "app/exit/countdown_colors.h"

namespace zorvex {

std::string_view countdown_color(int seconds_left) {
  if (seconds_left <= 3) return "#ff4444";
  if (seconds_left <= 5) return "#ffaa00";
  return "#00d4ff";
}

}  // namespace zorvex
