#pragma once

#include "core/clock.h"
#include "state/sqlite_db.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex::devserver {

struct Account {
  std::int64_t id = 0;
  std::string username;  // as it was registered
};

// Accounts and their bearer tokens. User names are unique without regard to case; passwords are
// kept as salted slow hashes and tokens only as their SHA-256, each with an expiry.
class AccountStore {
 public:
  static constexpr std::chrono::hours TOKEN_LIFETIME{24 * 7};
  static constexpr std::size_t TOKEN_BYTES = 32;

  AccountStore(SqliteDb& db, Clock& clock, int password_iterations);

  // Empty when the name is taken (in any letter case).
  std::optional<Account> create(std::string_view username, std::string_view password,
                                std::string_view email);
  // The account whose name matches without regard to case.
  std::optional<Account> find(std::string_view username);
  // The account whose name matches without regard to case and whose password is right.
  std::optional<Account> check_password(std::string_view username, std::string_view password);

  // A new token for the account, valid for TOKEN_LIFETIME.
  std::string issue_token(const Account& account);
  // The owner of an unexpired token.
  std::optional<Account> account_for_token(std::string_view token);
  // A new token in place of an unexpired one, which stops working.
  std::optional<std::string> replace_token(std::string_view token);

 private:
  std::optional<Account> find_by_name(std::string_view username, std::string* password_hash);
  std::int64_t now_seconds() const;

  SqliteDb& db_;
  Clock& clock_;
  int password_iterations_;
};

}  // namespace zorvex::devserver
