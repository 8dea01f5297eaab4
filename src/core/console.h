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

// A place kept in the console's order for work started ahead of its turn on another thread:
// what that work prints appears at the place, and lines printed anywhere after the place was
// taken wait until it is closed, so the console reads as if the work had run right there. The
// console waits for an open place, so close it (or let it go) as soon as its work has ended.
class Place {
 public:
  Place();  // at the end of the console's order as it is now
  Place(Place&& other) noexcept;
  Place& operator=(Place&&) = delete;
  Place(const Place&) = delete;
  ~Place() { close(); }

  // Runs `work` with the lines this thread prints going to the place, then closes it.
  void fill(const std::function<void()>& work);
  void close();

 private:
  unsigned long long id_ = 0;  // 0 once closed
};

// Prints at once whatever waits for a place still open, and from then on holds nothing back:
// the fatal path loses no line and shows its own at once.
void release_held();

}  // namespace zorvex::console
