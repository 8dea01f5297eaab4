// zorvex-deployment.json beside the executable.
#include "core/deployment.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static initialiser runs once per process, so the console is silenced on the first input and
  // not again for later ones.
  static const bool quiet = (zorvex::fuzzing::silence_console(), true);
  (void)quiet;
  const zorvex::fuzzing::InputFile file(data, size);
  const zorvex::DeploymentSettings settings = zorvex::load_deployment_settings(file.path());
  (void)zorvex::deployment_json(settings).dump();
  return 0;
}
