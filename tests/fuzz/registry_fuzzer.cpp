// SYS-BIC.json as the download manager and the self-updater read it.
#include "fuzz_input.h"
#include "install/sys_bic_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvex;
  const fuzzing::InputFile file(data, size);
  const nlohmann::ordered_json registry = SysBicRegistry(file.path()).read();
  // Whatever the bytes held, the registry read from them must carry each default key, so damaged
  // or partial input still gives callers every field. Only presence is checked, not the values.
  for (const auto& [key, value] : SysBicRegistry::defaults().items())
    if (!registry.contains(key)) fuzzing::broken("a default key is missing");
  (void)registry.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
