// Time stamps read from stored records (a token's expiry): whatever parses writes back as text
// that parses to the same instant.
#include "core/time_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto time = zorvex::parse_iso_local(zorvex::fuzzing::as_text(data, size));
  if (!time) return 0;
  const auto again = zorvex::parse_iso_local(zorvex::iso_local(*time));
  // A repeated hour when the clocks go back may read as either instant; one hour apart at most.
  if (!again || (*again > *time ? *again - *time : *time - *again) > std::chrono::hours(1))
    zorvex::fuzzing::broken("time text round trip");
  return 0;
}
