#pragma once

#include <string_view>

namespace zorvex {

inline constexpr std::string_view VERSION = "11.3.6";
// How the launcher introduces itself to its own server.
inline constexpr std::string_view USER_AGENT = "ZorvexLauncher/11.3.6";

}  // namespace zorvex
