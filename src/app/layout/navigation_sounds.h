#pragma once

#include <functional>
#include <string_view>

namespace zorvex {

class NavigationColumn;

// The view buttons' interface sounds: "hover" when the pointer enters one, "click" when one is
// pressed. The column owns what is attached, so nothing outlives it.
void attach_navigation_sounds(NavigationColumn& column, std::function<void(std::string_view action)> play);

}  // namespace zorvex
