#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace zorvex::devserver {

// The Ed25519 key that signs the scripts the server hands out. The private half stays in the
// data folder (owner-only PEM file); the launcher is given the raw public key in base64.
class PublisherKey {
 public:
  // Reads the key from `pem_file`, or makes a new one there. Throws std::runtime_error.
  static PublisherKey load_or_create(const std::filesystem::path& pem_file);

  std::string public_key_base64() const;       // base64 of the raw 32-byte public key
  std::string sign_base64(std::string_view data) const;  // base64 of the 64-byte signature

 private:
  explicit PublisherKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}
  std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace zorvex::devserver
