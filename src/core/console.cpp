#include "core/console.h"

#include <cstdio>
#include <mutex>

namespace zorvex::console {
namespace {

std::mutex& console_mutex() {
  static std::mutex mutex;
  return mutex;
}

Sink& current_sink() {
  static Sink sink;
  return sink;
}

}  // namespace

void line(std::string_view text) {
  std::lock_guard lock(console_mutex());
  if (const Sink& sink = current_sink()) {
    sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void partial_line(std::string_view text) {
  std::lock_guard lock(console_mutex());
  if (const Sink& sink = current_sink()) {
    sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void set_sink(Sink sink) {
  std::lock_guard lock(console_mutex());
  current_sink() = std::move(sink);
}

}  // namespace zorvex::console
