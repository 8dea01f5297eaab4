// Program entry: the launcher's start-up and event loop, and the fatal path when they fail.
#include "app/command_line.h"
#include "app/program.h"
#include "core/console.h"

#include <QApplication>

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (const auto exit_code = zorvex::command_line::handle(argc, argv)) return *exit_code;
  QApplication app(argc, argv);
  try {
    return zorvex::run_launcher(app);
  } catch (const std::exception& e) {
    zorvex::console::print("Krytyczny błąd: {}", e.what());
  } catch (...) {
    zorvex::console::line("Krytyczny błąd: nieznany wyjątek");
  }
  zorvex::console::line("Naciśnij Enter aby zamknąć...");
  std::string ignored;
  std::getline(std::cin, ignored);
  return 1;
}
