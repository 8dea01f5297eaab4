#pragma once

#include "core/clock.h"
#include "state/account_store.h"
#include "state/presence_store.h"
#include "state/sqlite_db.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex::devserver {

// Who is asking the friends, chat and group endpoints. A call acts only for the owner of its
// bearer token; every call that gets through counts as that account being seen (online).
class SocialAccess {
 public:
  // Seen within this long: online.
  static constexpr std::chrono::seconds ONLINE_WINDOW{90};

  SocialAccess(SqliteDb& db, AccountStore& accounts, Clock& clock);

  // The token's account; otherwise answers 401 and gives nothing.
  std::optional<Account> caller(const httplib::Request& req, httplib::Response& res);
  // The token's account when `name` (from the path or the body) is its own; otherwise answers
  // 401 or 403 and gives nothing.
  std::optional<Account> acting_as(const httplib::Request& req, httplib::Response& res,
                                   std::string_view name);

  // Another account named in a request; otherwise answers 404 and gives nothing.
  std::optional<Account> other_account(std::string_view name, httplib::Response& res);

  bool is_online(std::int64_t account_id);
  // When the account was last seen; nothing when never.
  std::optional<std::int64_t> last_seen(std::int64_t account_id);
  std::int64_t now_seconds() const;

 private:
  AccountStore& accounts_;
  PresenceStore presence_;
  Clock& clock_;
};

inline constexpr std::size_t MAX_MESSAGE_LENGTH = 2000;  // characters

// The `content` of a message to send: text that is not blank and at most MAX_MESSAGE_LENGTH
// characters long; otherwise answers 400 and gives nothing.
std::optional<std::string> read_message_content(const nlohmann::ordered_json& body,
                                                httplib::Response& res);

// A whole-number query parameter of at most `max`, left unset when absent; false after
// answering 400 for anything else.
bool read_count(const httplib::Request& req, const char* name, std::size_t max,
                std::optional<std::size_t>& value, httplib::Response& res);

}  // namespace zorvex::devserver
