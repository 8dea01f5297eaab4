/*
 * Wraps OpenSSL's generator and digest, and the core base64 functions, in calls that return
 * std::string. A failure in OpenSSL throws, so a caller does not carry on with zero bytes or an
 * unfinished digest.
 */
#include "state/crypto_text.h"

#include "core/base64.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace zorvex::devserver {

std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(size)) != 1)
    throw std::runtime_error("RAND_bytes");
  return bytes;
}

std::string base64_encode(std::string_view bytes) { return zorvex::base64_encode(bytes); }

std::string base64_decode(std::string_view text) {
  // Bad input gives the same result as a text that decodes to no bytes, so callers cannot tell the
  // two apart.
  return zorvex::base64_decode(text).value_or(std::string());
}

std::string random_token(std::size_t size) {
  std::string text = base64_encode(random_bytes(size));
  // For 32 bytes base64 gives 44 characters ending in one '=', so the token has 43.
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256");
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half goes first: byte 0xa3 becomes "a3", and the 32 bytes of a SHA-256 become 64
    // characters.
    text += HEX[digest[i] >> 4];
    text += HEX[digest[i] & 0x0f];
  }
  return text;
}

}  // namespace zorvex::devserver
