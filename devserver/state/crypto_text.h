#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Random secrets, digests and base64, from OpenSSL.
namespace zorvex::devserver {

// `size` bytes from the system's cryptographic generator.
std::string random_bytes(std::size_t size);

std::string base64_encode(std::string_view bytes);
std::string base64_decode(std::string_view text);  // empty when `text` is not base64

// A random text of `size` bytes written URL-safe (base64url without padding).
std::string random_token(std::size_t size);

std::string sha256_hex(std::string_view data);

}  // namespace zorvex::devserver
