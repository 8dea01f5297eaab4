#pragma once

#include "state/account_store.h"
#include "state/sqlite_db.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::devserver {

struct FriendInvite {
  std::string from;  // the inviting account's name
  std::string created_at;
};

// Friendships (each a pair of accounts) and the invitations still waiting for an answer.
class FriendStore {
 public:
  explicit FriendStore(SqliteDb& db);

  bool are_friends(std::int64_t a, std::int64_t b);
  // In the order the friendships began.
  std::vector<Account> friends_of(std::int64_t account_id);
  // Waiting invitations to the account, oldest first.
  std::vector<FriendInvite> invites_to(std::int64_t account_id);

  enum class InviteOutcome { Sent, AlreadyFriends, AlreadyInvited, BecameFriends };
  // An invitation from `from` to `to`; when `to` had already invited `from`, the two become
  // friends instead.
  InviteOutcome invite(std::int64_t from, std::int64_t to, std::string_view at);
  // Answers the invitation from `from` to `to`; false when there is none.
  bool respond(std::int64_t to, std::int64_t from, bool accept, std::string_view at);
  void befriend(std::int64_t a, std::int64_t b, std::string_view at);
  // False when the two were not friends.
  bool remove(std::int64_t a, std::int64_t b);

 private:
  SqliteDb& db_;
};

}  // namespace zorvex::devserver
