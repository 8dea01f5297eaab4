/*
 * Prepares the demo accounts at construction and supplies their canned answers. The accounts
 * themselves live in AccountStore; a separate table marks which ids are demo accounts, so a
 * matching name is not enough to count as one.
 */
#include "state/demo_friends.h"

#include "state/crypto_text.h"

#include <algorithm>
#include <string>

namespace zorvex::devserver {
namespace {

constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS demo_friends (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS demo_greeted (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE
);
)";

constexpr std::size_t PASSWORD_BYTES = 32;

constexpr std::array<std::string_view, 6> REPLIES{
    "Cześć! Miło Cię słyszeć 😊",
    "Haha, dobre 😂",
    "Właśnie kończę poziom, zagramy wieczorem? 🎮",
    "Brzmi świetnie!",
    "Muszę lecieć, odezwę się później 👋",
    "Jasne, daj znać kiedy będziesz online.",
};

}  // namespace

DemoFriends::DemoFriends(SqliteDb& db, AccountStore& accounts) : db_(db) {
  db_.execute_script(SCHEMA);
  for (const std::string_view name : NAMES) {
    auto account = accounts.find(name);
    if (!account) {
      // The random password is not kept here after this call, which is what rules out signing in
      // with it.
      account = accounts.create(name, random_token(PASSWORD_BYTES), "");
      if (!account) continue;
      db_.run("INSERT OR IGNORE INTO demo_friends (account_id) VALUES (?)", {account->id});
    }
    // This takes in demo accounts from an earlier run as well as new ones. An ordinary account
    // holding the name has no row in demo_friends and is passed over.
    if (is_demo(account->id)) accounts_.push_back(*account);
  }
}

bool DemoFriends::is_demo(std::int64_t account_id) const {
  return !db_.query("SELECT 1 FROM demo_friends WHERE account_id = ?", {account_id}).empty();
}

bool DemoFriends::take_greeting(std::int64_t account_id) {
  // The primary key makes the test and the mark one statement: a repeat for the same id fails on
  // the constraint and gives false.
  return !db_.run("INSERT INTO demo_greeted (account_id) VALUES (?)", {account_id}).constraint_failed;
}

std::string_view DemoFriends::reply(std::int64_t n) {
  // With six replies, n = 5 gives the last one and n = 6 starts again at the first.
  return REPLIES[static_cast<std::size_t>(n) % REPLIES.size()];
}

}  // namespace zorvex::devserver
