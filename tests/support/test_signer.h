#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace zorvex::testing {

// A throw-away Ed25519 publisher key held in memory: signs what a test serves and names the
// public key a launcher under test should trust.
class TestSigner {
 public:
  TestSigner();
  std::string public_key_base64() const;
  std::string sign_base64(std::string_view data) const;

 private:
  std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace zorvex::testing
