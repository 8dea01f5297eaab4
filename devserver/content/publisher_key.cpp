/*
 * Keeps an Ed25519 private key in a PEM file and uses it through OpenSSL to sign data and export
 * the public half. load_or_create either reads the file or generates a key and saves it, and the
 * resulting object shares ownership of the OpenSSL key. Errors are thrown by fail as
 * std::runtime_error.
 */
#include "content/publisher_key.h"

#include "state/crypto_text.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>

namespace zorvex::devserver {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("Ed25519: " + what); }

// A null key is allowed: the pointer then tests false, which create_key checks.
std::shared_ptr<EVP_PKEY> adopt(EVP_PKEY* key) { return {key, EVP_PKEY_free}; }

std::shared_ptr<EVP_PKEY> read_key(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) fail("nie można odczytać " + file.string());
  EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
  std::fclose(in);
  // Other key types are refused because the methods below size their buffers for Ed25519.
  // EVP_PKEY_free accepts null, so unreadable PEM takes the same branch.
  if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    fail("plik " + file.string() + " nie zawiera klucza Ed25519");
  }
  return adopt(key);
}

std::shared_ptr<EVP_PKEY> create_key(const std::filesystem::path& file) {
  auto key = adopt(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) fail("generowanie klucza");
  std::filesystem::create_directories(file.parent_path());
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) fail("nie można zapisać " + file.string());
  // Done while the file is still empty, so the key is written only after the mode is narrowed to
  // its owner.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  const bool written = PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose comes first in the condition so that the file is closed even after a failed write; it
  // also reports errors from flushing.
  if (std::fclose(out) != 0 || !written) fail("zapis " + file.string());
  return key;
}

}  // namespace

PublisherKey PublisherKey::load_or_create(const std::filesystem::path& pem_file) {
  // A file that exists but holds no usable key throws instead of being overwritten with a new one.
  return PublisherKey(std::filesystem::exists(pem_file) ? read_key(pem_file) : create_key(pem_file));
}

std::string PublisherKey::public_key_base64() const {
  std::string raw(32, '\0');
  std::size_t length = raw.size();
  if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                  &length) != 1)
    fail("klucz publiczny");
  raw.resize(length);
  return base64_encode(raw);
}

std::string PublisherKey::sign_base64(std::string_view data) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  // No digest is named because Ed25519 does its own hashing; the whole message must go through one
  // EVP_DigestSign call.
  if (!context ||
      EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    fail("podpis");
  signature.resize(length);
  return base64_encode(signature);
}

}  // namespace zorvex::devserver
