#pragma once

#include "state/account_store.h"
#include "state/sqlite_db.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvex::devserver {

// Demo accounts that keep the social pages alive: each greets every account with a friend
// invitation the first time it looks at its friends, accepts invitations (to friendship and to
// groups) at once, and answers direct messages a moment later. Nobody can sign in as them.
class DemoFriends {
 public:
  static constexpr std::array<std::string_view, 2> NAMES{"Kasia", "Tomek"};
  // How long a demo friend "types" before its answer arrives.
  static constexpr std::chrono::seconds REPLY_DELAY{2};

  // Creates the demo accounts that are missing; a name a real user has taken is left out.
  DemoFriends(SqliteDb& db, AccountStore& accounts);

  const std::vector<Account>& accounts() const { return accounts_; }
  bool is_demo(std::int64_t account_id) const;
  // True only the first time it is asked for an account: that account is to be greeted.
  bool take_greeting(std::int64_t account_id);
  // The answer to the `n`-th message (from 0) that someone sent to a demo friend.
  static std::string_view reply(std::int64_t n);

 private:
  SqliteDb& db_;
  std::vector<Account> accounts_;
};

}  // namespace zorvex::devserver
