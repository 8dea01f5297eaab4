#include "core/stack_trace.h"

#include "core/console.h"

#define BOOST_STACKTRACE_LINK
#include <boost/stacktrace.hpp>

#include <exception>
#include <sstream>
#include <typeinfo>

namespace zorvex {
namespace {

constexpr std::size_t MAX_FRAMES = 64;

using Trace = boost::stacktrace::stacktrace;

// Only the return addresses are kept at a throw; names are looked up when a trace is printed.
thread_local Trace last_throw;

std::string text_of(const Trace& trace) {
  std::ostringstream text;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (i > 0) text << '\n';
    text << '#' << i << ' ' << boost::stacktrace::to_string(trace[i]);
  }
  return text.str();
}

}  // namespace

std::string stack_trace_text() { return text_of(Trace(1, MAX_FRAMES)); }

std::string thrown_stack_trace_text() {
  // Outside a handler the recorded throw belongs to an exception that is over.
  if (std::current_exception() && !last_throw.empty()) return text_of(last_throw);
  return text_of(Trace(1, MAX_FRAMES));
}

void console::print_stack_trace() {
  std::istringstream frames(thrown_stack_trace_text());
  for (std::string frame; std::getline(frames, frame);) console::print("   {}", frame);
}

}  // namespace zorvex

// The linker sends every throw of code linked with zorvex_core through here first
// (-Wl,--wrap=__cxa_throw), so the trace of a caught exception shows where it was thrown.
extern "C" {
[[noreturn]] void __real___cxa_throw(void* exception, std::type_info* type, void (*destroy)(void*));

[[noreturn]] void __wrap___cxa_throw(void* exception, std::type_info* type,
                                     void (*destroy)(void*)) {
  zorvex::last_throw = zorvex::Trace(1, zorvex::MAX_FRAMES);
  __real___cxa_throw(exception, type, destroy);
}
}
