#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvex::platform {

struct SignatureCheck {
  bool valid = false;
  std::string error;  // Polish description of why the check failed, empty when valid
};

// Whether `signature_base64` (the base64 text of a 64-byte Ed25519 signature, blanks around it
// ignored) signs exactly `data` under the publisher's key (`public_key_base64`, the base64 of the
// raw 32-byte key from the deployment settings). Without a key nothing is valid.
SignatureCheck verify_signature(std::string_view data, std::string_view signature_base64,
                                std::string_view public_key_base64);

// The same for a downloaded file and the signature file kept beside it.
SignatureCheck verify_file_signature(const std::filesystem::path& file,
                                     const std::filesystem::path& signature_file,
                                     std::string_view public_key_base64);

}  // namespace zorvex::platform
