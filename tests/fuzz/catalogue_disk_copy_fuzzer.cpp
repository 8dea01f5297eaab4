// games_cache.json as the catalogue client reads it at start; what it adopts is written back and
// must read again as the same catalogue.
#include "client/catalogue_disk_copy.h"
#include "core/json_text.h"
#include "fuzz_input.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvex;
  const fuzzing::InputFile file(data, size);
  std::optional<CatalogueDiskCopy> copy;
  try {
    copy = read_catalogue_disk_copy(file.path());
  } catch (const std::runtime_error&) {
    return 0;  // refused, as it should be, with the reason
  }
  if (!copy) return 0;
  const std::string text = catalogue_disk_copy_text(*copy->games, copy->timestamp);
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const fuzzing::InputFile written(bytes, text.size());
  const auto again = read_catalogue_disk_copy(written.path());
  if (!again || again->games->size() != copy->games->size()) fuzzing::broken("disk copy round trip");
  return 0;
}
