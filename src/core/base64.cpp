/*
 * Converts whole buffers in one call through OpenSSL's block functions; the code around them sizes
 * the output beforehand and cuts it to its real length afterwards.
 */
#include "core/base64.h"

#include <openssl/evp.h>

namespace zorvex {

std::string base64_encode(std::string_view bytes) {
  // Four characters for every three bytes begun, plus one for the zero EVP_EncodeBlock appends: 5
  // bytes reserve 9, later cut to 8.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t padding = 0;
  // "QQ==" decodes to length 3 with padding 2, which leaves one byte.
  for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) ++padding;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

}  // namespace zorvex
