/*
 * Identifies a caller by cutting the token out of the Authorization header and looking it up in
 * the account store, with a failed lookup answered on the spot.
 */
#include "server/bearer_auth.h"

#include "core/text.h"
#include "server/json_reply.h"

#include <string_view>

namespace zorvex::devserver {
namespace {

constexpr std::string_view BEARER = "Bearer ";

}  // namespace

std::string bearer_token(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  // The scheme must match exactly, so "bearer abc" gives an empty token, as does "Bearer " with
  // nothing after it.
  if (header.size() <= BEARER.size() || header.compare(0, BEARER.size(), BEARER) != 0) return {};
  return header.substr(BEARER.size());
}

void reply_unauthorized(httplib::Response& res) {
  res.set_header("WWW-Authenticate", "Bearer");
  reply_error(res, 401, "Nieprawidłowy lub wygasły token");
}

std::optional<Account> require_account(const httplib::Request& req, httplib::Response& res,
                                       AccountStore& accounts) {
  // A missing header arrives here as an empty token, so every refusal takes the same 401 path.
  auto account = accounts.account_for_token(bearer_token(req));
  if (!account) reply_unauthorized(res);
  return account;
}

bool is_own_name(const Account& account, std::string_view name) {
  return utf8_lower(name) == utf8_lower(account.username);
}

}  // namespace zorvex::devserver
