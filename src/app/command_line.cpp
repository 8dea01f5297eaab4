#include "app/command_line.h"

#include "core/deployment.h"
#include "core/paths.h"
#include "core/version.h"

#include <QCommandLineParser>
#include <QStringList>

#include <fmt/format.h>

#include <cstdio>
#include <string>

namespace zorvex::command_line {
namespace {

constexpr const char* PROGRAM = "zorvex-launcher";

std::string help_text() {
  return fmt::format(
      "Użycie: {0} [opcja]\n"
      "Zorvex Launcher {1}: sklep z grami i launcher gier.\n"
      "Bez opcji otwiera okno launchera.\n"
      "\n"
      "Opcje:\n"
      "  -h, --help     pokazuje tę pomoc\n"
      "  -v, --version  pokazuje wersję programu\n"
      "\n"
      "Adresy serwerów: {2}\n"
      "Dane użytkownika: {3}\n",
      PROGRAM, VERSION, (executable_directory() / DEPLOYMENT_FILE_NAME).string(),
      default_paths().home.string());
}

// An option as it is written: one dash before a one-letter name, two before a longer one.
std::string as_written(const QString& name) {
  return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

int usage_error(const std::string& problem) {
  fmt::print(stderr, "{}\nDostępne opcje: {} --help\n", problem, PROGRAM);
  return USAGE_ERROR;
}

}  // namespace

std::optional<int> handle(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  // "-help" and "-version" read as the long options rather than as runs of one-letter ones.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({"h", "help"}, {});
  const QCommandLineOption version({"v", "version"}, {});
  parser.addOption(help);
  parser.addOption(version);

  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    // The only other failure: a value given to an option that takes none ("--version=1").
    return usage_error(unknown.isEmpty() ? "Opcje --help i --version nie przyjmują wartości"
                                         : "Nieznana opcja: " + as_written(unknown.first()));
  }
  if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
    return usage_error("Nieoczekiwany argument: " + extra.first().toStdString());
  if (parser.isSet(help)) {
    fmt::print("{}", help_text());
    return 0;
  }
  if (parser.isSet(version)) {
    fmt::print("Zorvex Launcher {}\n", VERSION);
    return 0;
  }
  return std::nullopt;  // only "--": nothing asked of the command line
}

}  // namespace zorvex::command_line
