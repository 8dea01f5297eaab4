/*
 * Keeps accounts and bearer tokens in SQLite and tells whom a name, a password or a token belongs
 * to. Names are compared through a lower-cased key, so lookups follow the same rule that makes
 * create refuse a taken name. Tokens are stored and searched by digest, so the text that
 * issue_token returns cannot be read back from the table later. Replacing a token is a lookup, a
 * delete and a fresh issue, in that order.
 */
#include "state/account_store.h"

#include "core/text.h"
#include "core/time_text.h"
#include "state/crypto_text.h"
#include "state/password_hash.h"

namespace zorvex::devserver {
namespace {

// username keeps the spelling given at registration, while username_key holds the lower-case form
// and carries the UNIQUE rule. SQLite carries out ON DELETE CASCADE only on connections where
// foreign keys are enabled.
constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL,
  username_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  email TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens(expires_at);
)";

}  // namespace

AccountStore::AccountStore(SqliteDb& db, Clock& clock, int password_iterations)
    : db_(db), clock_(clock), password_iterations_(password_iterations) {
  db_.execute_script(SCHEMA);
}

std::optional<Account> AccountStore::create(std::string_view username, std::string_view password,
                                            std::string_view email) {
  const auto change = db_.run(
      "INSERT INTO accounts (username, username_key, password_hash, email, created_at) "
      "VALUES (?, ?, ?, ?, ?)",
      {std::string(username), utf8_lower(username), hash_password(password, password_iterations_),
       std::string(email), iso_local(clock_.now())});
  // The UNIQUE key decides whether the name is free, so there is no gap between a check and the
  // insert. "Kasia" and "KASIA" share the key "kasia", and the later one fails here.
  if (change.constraint_failed) return std::nullopt;
  return Account{change.last_id, std::string(username)};
}

std::optional<Account> AccountStore::find_by_name(std::string_view username,
                                                  std::string* password_hash) {
  const auto rows = db_.query(
      "SELECT id, username, password_hash FROM accounts WHERE username_key = ?",
      {utf8_lower(username)});
  if (rows.empty()) return std::nullopt;
  // The hash leaves through this pointer rather than inside Account, so lookups that pass null do
  // not hand it on.
  if (password_hash) *password_hash = as_text(rows[0][2]);
  return Account{as_int(rows[0][0]), as_text(rows[0][1])};
}

std::optional<Account> AccountStore::find(std::string_view username) {
  return find_by_name(username, nullptr);
}

std::optional<Account> AccountStore::check_password(std::string_view username,
                                                    std::string_view password) {
  std::string stored;
  auto account = find_by_name(username, &stored);
  // An unknown name and a wrong password give the same empty result, so the caller cannot tell
  // from it which one was wrong.
  if (!account || !verify_password(password, stored)) return std::nullopt;
  return account;
}

std::string AccountStore::issue_token(const Account& account) {
  const std::string token = random_token(TOKEN_BYTES);
  // Seven days come to 604800 seconds, the unit of now_seconds, to which this is added.
  const auto lifetime = std::chrono::duration_cast<std::chrono::seconds>(TOKEN_LIFETIME).count();
  // Expired tokens of everyone go with each new one, so the table stays small.
  db_.run("DELETE FROM tokens WHERE expires_at <= ?", {now_seconds()});
  db_.run("INSERT INTO tokens (token_hash, account_id, expires_at) VALUES (?, ?, ?)",
          {sha256_hex(token), account.id, now_seconds() + lifetime});
  return token;
}

std::optional<Account> AccountStore::account_for_token(std::string_view token) {
  // An empty text has a digest like other texts, so it is turned away before hashing and the
  // query.
  if (token.empty()) return std::nullopt;
  // The strict > mirrors the <= in issue_token's cleanup: a token whose expires_at equals the
  // current second counts as expired in both places.
  const auto rows = db_.query(
      "SELECT accounts.id, accounts.username FROM tokens JOIN accounts ON accounts.id = "
      "tokens.account_id WHERE tokens.token_hash = ? AND tokens.expires_at > ?",
      {sha256_hex(token), now_seconds()});
  if (rows.empty()) return std::nullopt;
  return Account{as_int(rows[0][0]), as_text(rows[0][1])};
}

std::optional<std::string> AccountStore::replace_token(std::string_view token) {
  // The owner has to be looked up first, because the token's row is the link to the account and is
  // deleted next.
  const auto account = account_for_token(token);
  if (!account) return std::nullopt;
  // Only the request that removes the old token gets a new one.
  if (db_.run("DELETE FROM tokens WHERE token_hash = ?", {sha256_hex(token)}).rows == 0)
    return std::nullopt;
  return issue_token(*account);
}

std::int64_t AccountStore::now_seconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
}

}  // namespace zorvex::devserver
