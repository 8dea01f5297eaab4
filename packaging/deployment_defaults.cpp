// Writes the compiled-in deployment settings as a deployment file: what an installed launcher
// finds beside itself unless the package is built with a deployment's own file.
#include "core/deployment.h"
#include "core/json_file.h"

#include <fmt/format.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "Użycie: {} PLIK\n", argv[0]);
    return 2;
  }
  const zorvex::FileResult written =
      zorvex::write_json_atomic(argv[1], zorvex::deployment_json(zorvex::DeploymentSettings::defaults()));
  if (!written.ok) {
    fmt::print(stderr, "❌ {}\n", written.error);
    return 1;
  }
  return 0;
}
