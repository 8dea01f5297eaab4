#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

// The console log: one UTF-8 line per event on standard output, flushed at once. Lines are the
// system's own words; no line may ever carry a token or a password.
namespace zorvex::console {

void line(std::string_view text);

template <typename... Args>
void print(fmt::format_string<Args...> format, Args&&... args) {
  line(fmt::format(format, std::forward<Args>(args)...));
}

// Text without a line feed, for a progress line rewritten in place (it begins with "\r"); the
// next line() or an empty one ends it. A sink hears it as a line of its own.
void partial_line(std::string_view text);

// Redirects lines (tests read what was printed). An empty function restores standard output.
using Sink = std::function<void(std::string_view)>;
void set_sink(Sink sink);

}  // namespace zorvex::console
