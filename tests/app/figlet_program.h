#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorvex::testing {

inline constexpr const char* FIGLET_PROGRAM = "/usr/bin/figlet";
inline constexpr const char* FIGLET_FONTS = "/usr/share/figlet";

// What `figlet -f slant ZORVEX` prints, kept here so that a machine without figlet still checks it.
inline const std::vector<std::string> SLANT_ZORVEX_ROWS = {
    R"( _____   ____  ____ _    _________  __)",
    R"(/__  /  / __ \/ __ \ |  / / ____/ |/ /)",
    R"(  / /  / / / / /_/ / | / / __/  |   / )",
    R"( / /__/ /_/ / _, _/| |/ / /___ /   |  )",
    R"(/____/\____/_/ |_| |___/_____//_/|_|  )",
    R"(                                      )",
};

// The rows that the figlet program prints for these arguments, or nothing when it cannot run or
// fails.
std::optional<std::vector<std::string>> figlet_rows(const std::vector<std::string>& arguments);

}  // namespace zorvex::testing
