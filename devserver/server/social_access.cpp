/*
 * Finds the account behind a request and checks the inputs that the social endpoints share.
 * Control runs from the bearer token through caller, which also records presence, to acting_as,
 * which adds the test on the name. A helper that refuses has already written the error reply, so
 * the endpoint should return without writing another. Presence is stored in whole seconds from the
 * same clock that the online test reads.
 */
#include "server/social_access.h"

#include "server/bearer_auth.h"
#include "server/json_reply.h"

#include "core/text.h"

#include <fmt/format.h>

#include <charconv>

namespace zorvex::devserver {

SocialAccess::SocialAccess(SqliteDb& db, AccountStore& accounts, Clock& clock)
    : accounts_(accounts), presence_(db), clock_(clock) {}

std::optional<Account> SocialAccess::caller(const httplib::Request& req, httplib::Response& res) {
  auto account = require_account(req, res, accounts_);
  if (account) presence_.touch(account->id, now_seconds());
  return account;
}

std::optional<Account> SocialAccess::acting_as(const httplib::Request& req, httplib::Response& res,
                                               std::string_view name) {
  auto account = caller(req, res);
  if (!account) return std::nullopt;
  // By now caller has marked the account as seen, so a request that ends in 403 still counts as
  // activity.
  if (!is_own_name(*account, name)) {
    reply_error(res, 403, "Brak dostępu: możesz działać tylko we własnym imieniu");
    return std::nullopt;
  }
  return account;
}

std::optional<Account> SocialAccess::other_account(std::string_view name, httplib::Response& res) {
  auto account = accounts_.find(name);
  if (!account) reply_error(res, 404, fmt::format("Nie znaleziono użytkownika {}", name));
  return account;
}

bool SocialAccess::is_online(std::int64_t account_id) {
  const auto seen = presence_.last_seen(account_id);
  // The window is inclusive: an account seen at second 1000 is online at 1090 and offline at 1091.
  // Without a presence record the test stops before the subtraction.
  return seen && now_seconds() - *seen <= ONLINE_WINDOW.count();
}

std::optional<std::int64_t> SocialAccess::last_seen(std::int64_t account_id) {
  return presence_.last_seen(account_id);
}

std::int64_t SocialAccess::now_seconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
}

std::optional<std::string> read_message_content(const nlohmann::ordered_json& body,
                                                httplib::Response& res) {
  const auto content = body.find("content");
  // The type is checked before get<std::string>, which throws on a value that is not a string.
  // Trimming serves this test alone; the text is returned with its outer spaces.
  if (content == body.end() || !content->is_string() || trim(content->get<std::string>()).empty()) {
    reply_error(res, 400, "Wiadomość nie może być pusta");
    return std::nullopt;
  }
  if (utf8_length(content->get<std::string>()) > MAX_MESSAGE_LENGTH) {
    reply_error(res, 400, fmt::format("Wiadomość jest za długa (limit {} znaków)", MAX_MESSAGE_LENGTH));
    return std::nullopt;
  }
  return content->get<std::string>();
}

bool read_count(const httplib::Request& req, const char* name, std::size_t max,
                std::optional<std::size_t>& value, httplib::Response& res) {
  if (!req.has_param(name)) return true;
  const std::string text = req.get_param_value(name);
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // For an unsigned type from_chars accepts no minus sign, and it stops at the first non-digit, so
  // "12a" fails the end check. A number too large for size_t comes back as an error. With max 50,
  // "50" passes while "51", "-1" and an empty value get 400.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > max) {
    reply_error(res, 400, fmt::format("Parametr {} musi być liczbą od 0 do {}", name, max));
    return false;
  }
  value = number;
  return true;
}

}  // namespace zorvex::devserver
