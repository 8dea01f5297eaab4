/*
 * Keeps chat groups with their members, waiting invitations and messages, tied together by the
 * group's random text id. Both ways of reading groups select the same column list and pass their
 * rows through group_of. Membership and invitations are separate rows, and taking an invitation
 * does not add a member, so the caller must follow take_invite with add_member when the account is
 * to join. Nothing here checks who is asking; role_of reports the role and the caller has to act
 * on it.
 */
#include "state/group_store.h"

#include "state/crypto_text.h"

namespace zorvex::devserver {
namespace {

// Members, invitations and messages refer to chat_groups with ON DELETE CASCADE. The composite
// keys allow one membership and one invitation per account and group, and the methods below read a
// failed or ignored insert as a duplicate. The message index matches the newest-first read of one
// group.
constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS chat_groups (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  owner_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS group_members (
  group_id TEXT NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  joined_at TEXT NOT NULL,
  PRIMARY KEY (group_id, account_id)
);
CREATE TABLE IF NOT EXISTS group_invites (
  group_id TEXT NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  invited_by INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (group_id, account_id)
);
CREATE TABLE IF NOT EXISTS group_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id TEXT NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
  sender_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  timestamp TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS group_messages_by_group ON group_messages(group_id, id);
)";

// Group ids start with "g-", so none can equal a fixed word of the group paths.
constexpr std::string_view ID_PREFIX = "g-";
// Nine bytes are a multiple of three, so base64 needs no padding: the random part has 12
// characters and a whole id 14.
constexpr std::size_t ID_RANDOM_BYTES = 9;

// A query using this list must join accounts under the alias owner, and group_of reads the columns
// by position. The count runs in a subquery with its own alias, because groups_of filters the
// outer group_members to one account and a count over that would give 1. The trailing space keeps
// the list apart from FROM.
constexpr std::string_view GROUP_COLUMNS =
    "chat_groups.id, chat_groups.name, owner.id, owner.username, chat_groups.created_at, "
    "(SELECT COUNT(*) FROM group_members AS counted WHERE counted.group_id = chat_groups.id) ";

// The indexes are not in running order: Group takes the member count, column 5, before the
// creation time, column 4.
Group group_of(const SqlRow& row) {
  return Group{as_text(row[0]), as_text(row[1]), Account{as_int(row[2]), as_text(row[3])},
               as_int(row[5]), as_text(row[4])};
}

}  // namespace

GroupStore::GroupStore(SqliteDb& db) : db_(db) { db_.execute_script(SCHEMA); }

std::optional<Group> GroupStore::find(std::string_view group_id) {
  const auto rows = db_.query(
      "SELECT " + std::string(GROUP_COLUMNS) +
          "FROM chat_groups JOIN accounts AS owner ON owner.id = chat_groups.owner_id "
          "WHERE chat_groups.id = ?",
      {std::string(group_id)});
  if (rows.empty()) return std::nullopt;
  return group_of(rows[0]);
}

std::vector<Group> GroupStore::groups_of(std::int64_t account_id) {
  std::vector<Group> groups;
  // The search starts from memberships, not ownership, so an owner sees the group through the
  // member row that create adds. rowid order lists groups as the account joined them.
  for (const SqlRow& row : db_.query(
           "SELECT " + std::string(GROUP_COLUMNS) +
               "FROM group_members JOIN chat_groups ON chat_groups.id = group_members.group_id "
               "JOIN accounts AS owner ON owner.id = chat_groups.owner_id "
               "WHERE group_members.account_id = ? ORDER BY group_members.rowid",
           {account_id}))
    groups.push_back(group_of(row));
  return groups;
}

std::vector<GroupMember> GroupStore::members(std::string_view group_id) {
  std::vector<GroupMember> members;
  // Members come in the order they were added, so the creator stands first until removed.
  for (const SqlRow& row : db_.query(
           "SELECT accounts.id, accounts.username, group_members.role FROM group_members JOIN "
           "accounts ON accounts.id = group_members.account_id WHERE group_members.group_id = ? "
           "ORDER BY group_members.rowid",
           {std::string(group_id)}))
    members.push_back(GroupMember{Account{as_int(row[0]), as_text(row[1])}, as_text(row[2])});
  return members;
}

std::optional<std::string> GroupStore::role_of(std::string_view group_id, std::int64_t account_id) {
  const auto rows = db_.query("SELECT role FROM group_members WHERE group_id = ? AND account_id = ?",
                              {std::string(group_id), account_id});
  // Having no row means the account is not a member, which the empty result keeps apart from a
  // role text.
  if (rows.empty()) return std::nullopt;
  return as_text(rows[0][0]);
}

Group GroupStore::create(std::string_view name, const Account& owner, std::string_view at) {
  std::string id;
  // The primary key tests whether the id is free: a clash makes the insert fail and the loop draws
  // a new id. A lookup beforehand would leave a gap before the insert.
  do {
    id = std::string(ID_PREFIX) + random_token(ID_RANDOM_BYTES);
  } while (db_.run("INSERT INTO chat_groups (id, name, owner_id, created_at) VALUES (?, ?, ?, ?)",
                   {id, std::string(name), owner.id, std::string(at)})
               .constraint_failed);
  // The group row has to exist first, since group_members refers to it. owner_id alone gives no
  // membership, so without this step the owner would be missing from members, groups_of and
  // role_of.
  add_member(id, owner.id, "admin", at);
  // The count is set to 1 without a query, as the owner has just been added to a new group.
  return Group{id, std::string(name), owner, 1, std::string(at)};
}

void GroupStore::remove(std::string_view group_id) {
  // Dependent rows are left to the cascades in the schema, so clearing them relies on foreign keys
  // being enabled on the connection.
  db_.run("DELETE FROM chat_groups WHERE id = ?", {std::string(group_id)});
}

void GroupStore::add_member(std::string_view group_id, std::int64_t account_id,
                            std::string_view role, std::string_view at) {
  // IGNORE keeps an existing membership whole: adding a member again with another role changes
  // neither the role nor joined_at.
  db_.run("INSERT OR IGNORE INTO group_members (group_id, account_id, role, joined_at) "
          "VALUES (?, ?, ?, ?)",
          {std::string(group_id), account_id, std::string(role), std::string(at)});
}

bool GroupStore::remove_member(std::string_view group_id, std::int64_t account_id) {
  // This removes the membership row alone. The group and its owner_id stay, and so do the messages
  // the account has sent.
  return db_.run("DELETE FROM group_members WHERE group_id = ? AND account_id = ?",
                 {std::string(group_id), account_id})
             .rows > 0;
}

bool GroupStore::invite(std::string_view group_id, std::int64_t account_id,
                        std::int64_t invited_by, std::string_view at) {
  // A second invitation to the same account fails on the primary key even when someone else sends
  // it, and the first invited_by stays. Membership is not looked at, so the caller has to rule out
  // accounts that already belong.
  return !db_.run("INSERT INTO group_invites (group_id, account_id, invited_by, created_at) "
                  "VALUES (?, ?, ?, ?)",
                  {std::string(group_id), account_id, invited_by, std::string(at)})
              .constraint_failed;
}

bool GroupStore::take_invite(std::string_view group_id, std::int64_t account_id) {
  // Checking and removing are one statement, so an invitation can be used once: a second call
  // finds no row and gives false.
  return db_.run("DELETE FROM group_invites WHERE group_id = ? AND account_id = ?",
                 {std::string(group_id), account_id})
             .rows > 0;
}

std::vector<GroupInvite> GroupStore::invites_to(std::int64_t account_id) {
  std::vector<GroupInvite> invites;
  // accounts is joined on invited_by, so the third column names the inviter rather than the
  // invited account.
  for (const SqlRow& row : db_.query(
           "SELECT chat_groups.id, chat_groups.name, accounts.username FROM group_invites "
           "JOIN chat_groups ON chat_groups.id = group_invites.group_id "
           "JOIN accounts ON accounts.id = group_invites.invited_by "
           "WHERE group_invites.account_id = ? ORDER BY group_invites.rowid",
           {account_id}))
    invites.push_back(GroupInvite{as_text(row[0]), as_text(row[1]), as_text(row[2])});
  return invites;
}

void GroupStore::add_message(std::string_view group_id, std::int64_t sender,
                             std::string_view content, std::string_view timestamp) {
  db_.run("INSERT INTO group_messages (group_id, sender_id, content, timestamp) VALUES (?, ?, ?, ?)",
          {std::string(group_id), sender, std::string(content), std::string(timestamp)});
}

std::vector<ChatMessage> GroupStore::messages(std::string_view group_id, std::size_t limit) {
  // Descending order makes LIMIT keep the newest messages: of 1 to 5 with limit 3, the rows 5, 4,
  // 3 are returned as 3, 4, 5. Sorting goes by id because two messages may carry the same
  // timestamp text.
  return oldest_first(db_.query(
      "SELECT accounts.username, content, timestamp FROM group_messages JOIN accounts ON "
      "accounts.id = group_messages.sender_id WHERE group_id = ? ORDER BY group_messages.id DESC "
      "LIMIT ?",
      {std::string(group_id), static_cast<std::int64_t>(limit)}));
}

}  // namespace zorvex::devserver
