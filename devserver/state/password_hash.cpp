/*
 * Turns passwords into self-describing hash texts and checks passwords against them. Both
 * directions go through derive(): hashing feeds it a fresh salt, while verifying feeds it the salt
 * and iteration count parsed from the stored text. Changing the scheme name, field order or hash
 * length makes existing texts fail to verify.
 */
#include "state/password_hash.h"

#include "state/crypto_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace zorvex::devserver {
namespace {

constexpr std::string_view SCHEME = "pbkdf2-sha256";
constexpr std::size_t SALT_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;

std::string derive(std::string_view password, std::string_view salt, int iterations) {
  std::string key(HASH_BYTES, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(key.size()),
                        reinterpret_cast<unsigned char*>(key.data())) != 1)
    throw std::runtime_error("PBKDF2");
  return key;
}

// The parts are views into text, which must outlive them. Empty parts are kept: "a$$b" gives "a",
// "" and "b", so a missing field still counts towards the four.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::string hash_password(std::string_view password, int iterations) {
  const std::string salt = random_bytes(SALT_BYTES);
  return std::string(SCHEME) + "$" + std::to_string(iterations) + "$" + base64_encode(salt) + "$" +
         base64_encode(derive(password, salt, iterations));
}

bool verify_password(std::string_view password, std::string_view stored) {
  const auto parts = split(stored, '$');
  if (parts.size() != 4 || parts[0] != SCHEME) return false;
  int iterations = 0;
  const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // from_chars stops at the first character that is not a digit, so "600x" parses as 600 and only
  // the end check rejects it.
  if (ec != std::errc() || end != parts[1].data() + parts[1].size() || iterations <= 0) return false;
  const std::string salt = base64_decode(parts[2]);
  const std::string expected = base64_decode(parts[3]);
  if (salt.empty() || expected.size() != HASH_BYTES) return false;
  const std::string actual = derive(password, salt, iterations);
  // The comparison takes the same time wherever the bytes differ. It reads HASH_BYTES from both
  // sides, which the size check above guarantees for expected.
  return CRYPTO_memcmp(actual.data(), expected.data(), HASH_BYTES) == 0;
}

}  // namespace zorvex::devserver
