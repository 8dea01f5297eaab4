/*
 * Generates a fresh Ed25519 key for each signer and hands out its public key and signatures as
 * base64 of the raw bytes, with no PEM or DER wrapping.
 */
#include "support/test_signer.h"

#include "core/base64.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace zorvex::testing {

TestSigner::TestSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
  if (!key_) throw std::runtime_error("Ed25519 key generation failed");
}

std::string TestSigner::public_key_base64() const {
  // An Ed25519 public key is 32 bytes, a signature 64.
  std::string raw(32, '\0');
  std::size_t length = raw.size();
  EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
  return base64_encode(raw);
}

std::string TestSigner::sign_base64(std::string_view data) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  // The digest stays null because Ed25519 does its own hashing; it also takes the whole message in
  // one call.
  EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
  EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return base64_encode(signature);
}

}  // namespace zorvex::testing
