#pragma once

#include <string>

// Stack traces for the console's failure lines: one frame a line, innermost first, with the
// function's name (and its file and line in builds that carry debug information).
namespace zorvex {

// The frames of the calling thread, below this function.
std::string stack_trace_text();

// Inside a handler, where the exception being handled was thrown: the frames recorded at the
// last throw on this thread (every throw from the launcher's own code and the headers it uses
// is recorded). Elsewhere, or when nothing was recorded, the caller's frames.
std::string thrown_stack_trace_text();

namespace console {
// Prints thrown_stack_trace_text(), each frame indented under the failure line before it.
void print_stack_trace();
}  // namespace console

}  // namespace zorvex
