#pragma once

#include "state/account_store.h"
#include "state/chat_message.h"
#include "state/sqlite_db.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::devserver {

struct Group {
  std::string id;
  std::string name;
  Account owner;
  std::int64_t member_count = 0;
  std::string created_at;
};

struct GroupMember {
  Account account;
  std::string role;  // "admin" or "member"; the owner is an admin
};

struct GroupInvite {
  std::string group_id;
  std::string group_name;
  std::string invited_by;
};

// Chat groups: their members with roles, the invitations waiting for an answer, and the
// messages. Deleting a group takes its members, invitations and messages with it.
class GroupStore {
 public:
  explicit GroupStore(SqliteDb& db);

  std::optional<Group> find(std::string_view group_id);
  // Every group the account belongs to, owned or joined, in the order it joined them.
  std::vector<Group> groups_of(std::int64_t account_id);
  // Members in the order they joined.
  std::vector<GroupMember> members(std::string_view group_id);
  std::optional<std::string> role_of(std::string_view group_id, std::int64_t account_id);

  // A new group with a fresh id and its owner as its first member, an admin.
  Group create(std::string_view name, const Account& owner, std::string_view at);
  void remove(std::string_view group_id);
  void add_member(std::string_view group_id, std::int64_t account_id, std::string_view role,
                  std::string_view at);
  bool remove_member(std::string_view group_id, std::int64_t account_id);

  // False when the account is already invited.
  bool invite(std::string_view group_id, std::int64_t account_id, std::int64_t invited_by,
              std::string_view at);
  // Removes the invitation; false when there was none.
  bool take_invite(std::string_view group_id, std::int64_t account_id);
  std::vector<GroupInvite> invites_to(std::int64_t account_id);

  void add_message(std::string_view group_id, std::int64_t sender, std::string_view content,
                   std::string_view timestamp);
  // The `limit` newest messages, oldest first.
  std::vector<ChatMessage> messages(std::string_view group_id, std::size_t limit);

 private:
  SqliteDb& db_;
};

}  // namespace zorvex::devserver
