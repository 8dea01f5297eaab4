/*
 * Holds two relations between accounts: friendships, which have no direction, and invitations,
 * which do. Friendship queries take their ids in sorted order, so the order of the arguments does
 * not matter. An invitation ends by being declined or by turning into a friendship, and befriend
 * clears what is waiting in both directions. invite goes through respond to notice that the other
 * side had asked first, and the order of its checks decides which outcome is reported.
 */
#include "state/friend_store.h"

#include <algorithm>

namespace zorvex::devserver {
namespace {

// A friendship is stored once, with the lower account id first.
constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS friendships (
  low_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  high_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  since TEXT NOT NULL,
  PRIMARY KEY (low_id, high_id)
);
CREATE TABLE IF NOT EXISTS friend_invites (
  from_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  to_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (from_id, to_id)
);
)";

// The result is used directly as the parameter list for low_id and high_id, so its order must
// match the SQL: pair_of(9, 4) and pair_of(4, 9) both give {4, 9}.
std::vector<SqlValue> pair_of(std::int64_t a, std::int64_t b) {
  // Values, not the references std::min and std::max return: with those in the list, GCC 12 at
  // -O3 takes the variant's string alternative as possibly uninitialised.
  const std::int64_t low = std::min(a, b);
  const std::int64_t high = std::max(a, b);
  return {low, high};
}

}  // namespace

FriendStore::FriendStore(SqliteDb& db) : db_(db) { db_.execute_script(SCHEMA); }

bool FriendStore::are_friends(std::int64_t a, std::int64_t b) {
  return !db_.query("SELECT 1 FROM friendships WHERE low_id = ? AND high_id = ?", pair_of(a, b))
              .empty();
}

std::vector<Account> FriendStore::friends_of(std::int64_t account_id) {
  std::vector<Account> friends;
  // The CASE picks the other end of the pair: for account 4, the row (4, 9) joins account 9 and
  // the row (2, 4) joins account 2. The numbered ?1 lets one bound value serve all its uses.
  for (const SqlRow& row : db_.query(
           "SELECT accounts.id, accounts.username FROM friendships JOIN accounts ON accounts.id = "
           "CASE WHEN friendships.low_id = ?1 THEN friendships.high_id ELSE friendships.low_id END "
           "WHERE friendships.low_id = ?1 OR friendships.high_id = ?1 ORDER BY friendships.rowid",
           {account_id}))
    friends.push_back(Account{as_int(row[0]), as_text(row[1])});
  return friends;
}

std::vector<FriendInvite> FriendStore::invites_to(std::int64_t account_id) {
  std::vector<FriendInvite> invites;
  // The table has a composite primary key and so keeps SQLite's implicit rowid, whose order here
  // stands for the order of arrival.
  for (const SqlRow& row : db_.query(
           "SELECT accounts.username, friend_invites.created_at FROM friend_invites JOIN accounts "
           "ON accounts.id = friend_invites.from_id WHERE friend_invites.to_id = ? "
           "ORDER BY friend_invites.rowid",
           {account_id}))
    invites.push_back(FriendInvite{as_text(row[0]), as_text(row[1])});
  return invites;
}

FriendStore::InviteOutcome FriendStore::invite(std::int64_t from, std::int64_t to,
                                               std::string_view at) {
  if (are_friends(from, to)) return InviteOutcome::AlreadyFriends;
  // The roles are swapped on purpose: respond looks for an invitation from `to` to `from`. If 9
  // had invited 4 and 4 now invites 9, the row (9, 4) is deleted and the friendship is made.
  if (respond(from, to, true, at)) return InviteOutcome::BecameFriends;
  const auto change = db_.run(
      "INSERT INTO friend_invites (from_id, to_id, created_at) VALUES (?, ?, ?)",
      {from, to, std::string(at)});
  // A repeated invitation fails on the primary key (from_id, to_id), and the first one keeps its
  // created_at.
  return change.constraint_failed ? InviteOutcome::AlreadyInvited : InviteOutcome::Sent;
}

bool FriendStore::respond(std::int64_t to, std::int64_t from, bool accept, std::string_view at) {
  // The delete doubles as the check that an invitation exists, so accepting cannot make a
  // friendship without one. Declining leaves no record, and the same account may invite again.
  if (db_.run("DELETE FROM friend_invites WHERE from_id = ? AND to_id = ?", {from, to}).rows == 0)
    return false;
  if (accept) befriend(from, to, at);
  return true;
}

void FriendStore::befriend(std::int64_t a, std::int64_t b, std::string_view at) {
  auto params = pair_of(a, b);
  params.push_back(std::string(at));
  // IGNORE leaves an existing friendship and its since value as they are. The date was pushed last
  // to match the third placeholder.
  db_.run("INSERT OR IGNORE INTO friendships (low_id, high_id, since) VALUES (?, ?, ?)", params);
  // Whatever either had sent the other is answered by the friendship.
  db_.run("DELETE FROM friend_invites WHERE (from_id = ?1 AND to_id = ?2) OR (from_id = ?2 AND to_id = ?1)",
          {a, b});
}

bool FriendStore::remove(std::int64_t a, std::int64_t b) {
  // One row stands for both sides, so this single delete ends the friendship for either.
  return db_.run("DELETE FROM friendships WHERE low_id = ? AND high_id = ?", pair_of(a, b)).rows > 0;
}

}  // namespace zorvex::devserver
