#pragma once

#include "state/account_store.h"

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

namespace zorvex::devserver {

// The token of an "Authorization: Bearer {token}" header; empty without one.
std::string bearer_token(const httplib::Request& req);

// Answers 401 for a missing, unknown or expired token.
void reply_unauthorized(httplib::Response& res);

// The owner of the request's bearer token; otherwise answers 401 and gives nothing.
std::optional<Account> require_account(const httplib::Request& req, httplib::Response& res,
                                       AccountStore& accounts);

// Whether `name` is the account's own; names compare without regard to case, as accounts do.
bool is_own_name(const Account& account, std::string_view name);

}  // namespace zorvex::devserver
