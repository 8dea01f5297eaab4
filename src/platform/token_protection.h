#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvex::platform {

// Keeps a bearer token unreadable in stored data: AES-256-GCM under a random key of this user,
// kept in a file that only the user may read. Anyone who copies the database without the key
// file gets nothing usable.
class TokenProtection {
 public:
  // Marks the protected form inside a stored record; the rest is base64(nonce | cipher | tag).
  static constexpr std::string_view PREFIX = "enc:v1:";

  struct Result {
    bool ok = false;
    std::string text;   // protected form, or the plain token
    std::string error;  // Polish description of the failure; never holds the token
  };

  explicit TokenProtection(std::filesystem::path key_file);

  // Creates the key file (mode 0600) on first use.
  Result protect(std::string_view plain) const;
  // Text without the prefix is a clear token from older data and comes back unchanged.
  Result unprotect(std::string_view stored) const;

  static bool is_protected(std::string_view stored);

  const std::filesystem::path& key_file() const { return key_file_; }

 private:
  std::filesystem::path key_file_;
};

}  // namespace zorvex::platform
