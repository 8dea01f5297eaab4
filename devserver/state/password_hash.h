#pragma once

#include <string>
#include <string_view>

// Passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes. The stored text carries its own
// iteration count, so hashes made with another count still verify.
namespace zorvex::devserver {

inline constexpr int PBKDF2_ITERATIONS = 600000;

// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>", with a fresh random salt.
std::string hash_password(std::string_view password, int iterations = PBKDF2_ITERATIONS);

// False also for a stored text that is not in the form above.
bool verify_password(std::string_view password, std::string_view stored);

}  // namespace zorvex::devserver
