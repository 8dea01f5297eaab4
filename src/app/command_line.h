#pragma once

#include <optional>

// The launcher's two options, read before any window or display is needed.
namespace zorvex::command_line {

// Exit status of a command line that names something the launcher does not take.
inline constexpr int USAGE_ERROR = 2;

// Reads argv. With --help or --version it prints the answer and gives 0; with anything else
// it gives USAGE_ERROR after a message on standard error; with no arguments it gives nothing
// and the launcher starts.
std::optional<int> handle(int argc, char** argv);

}  // namespace zorvex::command_line
