// Program entry: the launcher's start-up and event loop, and the fatal path when they fail.
#include "app/application_start.h"
#include "app/command_line.h"
#include "app/program.h"
#include "core/console.h"
#include "core/stack_trace.h"

#include <QApplication>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

// "Krytyczny błąd: {error}" for the exception being handled, if any, and where it was thrown.
void print_fatal_failure() {
  zorvex::console::release_held();
  try {
    if (const std::exception_ptr failure = std::current_exception()) std::rethrow_exception(failure);
    zorvex::console::line("Krytyczny błąd: nieoczekiwane zakończenie programu");
  } catch (const std::exception& e) {
    zorvex::console::print("Krytyczny błąd: {}", e.what());
  } catch (...) {
    zorvex::console::line("Krytyczny błąd: nieznany wyjątek");
  }
  zorvex::console::print_stack_trace();
}

// An exception that leaves a thread, or one thrown where none may be, ends the program here
// with its text and trace rather than silently.
[[noreturn]] void on_terminate() {
  print_fatal_failure();
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(on_terminate);
  if (const auto exit_code = zorvex::command_line::handle(argc, argv)) return *exit_code;
  const auto app = zorvex::start_application(argc, argv);
  try {
    return zorvex::run_launcher(*app);
  } catch (...) {
    print_fatal_failure();
    zorvex::show_fatal_failure(std::current_exception());
  }
  zorvex::console::line("Naciśnij Enter aby zamknąć...");
  std::string ignored;
  std::getline(std::cin, ignored);
  return 1;
}
