/*
 * Runs the steps one after another on the calling thread and treats a thrown exception as the
 * step's failure. The observer is called outside the try block, so an exception from it ends the
 * sequence whatever the step's `if_fails` says.
 */
#include "app/lifecycle/step_sequence.h"

#include "core/console.h"

#include <fmt/format.h>

#include <exception>

namespace zorvex {
namespace {

void report(const StepSequence::Step& step, std::string_view error) {
  if (step.if_fails == StepSequence::IfFails::report)
    console::line(fmt::format(fmt::runtime(step.failure_line), error));
}

}  // namespace

void StepSequence::run(const Observer& observer) const {
  for (const Step& step : steps_) {
    if (observer) observer(step.name);
    if (step.if_fails == IfFails::stop) {
      step.action();
      continue;
    }
    try {
      step.action();
    } catch (const std::exception& e) {
      report(step, e.what());
    } catch (...) {
      report(step, "nieznany błąd");
    }
  }
}

}  // namespace zorvex
