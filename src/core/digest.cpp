/*
 * Computes MD5 through an OpenSSL context kept out of the header: construct, update as often as
 * needed, then take the digest.
 */
#include "core/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace zorvex {

struct Md5::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Md5::Md5() : state_(std::make_unique<State>()) {
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 niedostępne");
}

// Defined here because unique_ptr can delete State only where its definition is known.
Md5::~Md5() = default;

void Md5::update(const void* data, std::size_t size) {
  EVP_DigestUpdate(state_->context, data, size);
}

// Finishes the context, so call it once, after the last update.
std::string Md5::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest, &length);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: 0x3f gives "3", then "f".
    text += HEX[digest[i] >> 4];
    text += HEX[digest[i] & 0x0f];
  }
  return text;
}

std::string md5_hex(std::string_view data) {
  Md5 md5;
  md5.update(data.data(), data.size());
  return md5.hex_digest();
}

}  // namespace zorvex
