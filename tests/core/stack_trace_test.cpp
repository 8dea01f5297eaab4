#include "core/stack_trace.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zorvex::testing {
namespace {

// Kept out of line so that its name is a frame of its own.
[[gnu::noinline]] void throw_from_the_deep_end() { throw std::runtime_error("głęboko"); }

[[gnu::noinline]] std::string trace_from_a_caller() { return stack_trace_text(); }

TEST(StackTraceTest, ACaughtExceptionShowsWhereItWasThrownByName) {
  std::string handled;
  try {
    throw_from_the_deep_end();
  } catch (const std::exception&) {
    handled = thrown_stack_trace_text();
  }
  EXPECT_NE(handled.find("throw_from_the_deep_end"), std::string::npos) << handled;
  EXPECT_EQ(handled.rfind("#0 ", 0), 0u) << handled;

  // Once the handler is over, the old throw is not passed off as the caller's trace.
  const std::string later = thrown_stack_trace_text();
  EXPECT_EQ(later.find("throw_from_the_deep_end"), std::string::npos) << later;
  EXPECT_NE(later.find("StackTraceTest"), std::string::npos) << later;
}

TEST(StackTraceTest, TheCallersTraceNamesTheCaller) {
  const std::string trace = trace_from_a_caller();
  EXPECT_NE(trace.find("trace_from_a_caller"), std::string::npos) << trace;
}

}  // namespace
}  // namespace zorvex::testing
