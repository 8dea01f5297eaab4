#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

// Standard base64 with padding, as keys, signatures and sealed tokens are written.
std::string base64_encode(std::string_view bytes);
// Empty when `text` is not padded base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zorvex
