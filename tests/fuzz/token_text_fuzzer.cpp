// The token field of a stored sign-in: protected text is opened, anything else comes back as the
// clear token of older data or as a failure; a token protected here always opens again.
#include "fuzz_input.h"
#include "platform/token_protection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zorvex::platform::TokenProtection;
  static const TokenProtection protection(zorvex::fuzzing::scratch_folder() / ".token-key");
  const std::string_view text = zorvex::fuzzing::as_text(data, size);
  (void)protection.unprotect(text);
  const auto sealed = protection.protect(text);
  if (!sealed.ok) zorvex::fuzzing::broken("protecting failed");
  const auto opened = protection.unprotect(sealed.text);
  if (!opened.ok || opened.text != text) zorvex::fuzzing::broken("token round trip");
  return 0;
}
