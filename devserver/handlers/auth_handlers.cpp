/*
 * Answers the login, registration, token check and token refresh requests under /api/auth.
 * Handlers check the request, leave the decision to context.accounts and turn its answer into JSON
 * or an error status. Login and registration take credentials from the body and both hand out a
 * token, while verify and refresh work from the request itself. register_auth_handlers binds these
 * functions to their routes.
 */
#include "core/text.h"
#include "server/bearer_auth.h"
#include "server/handler_files.h"
#include "server/json_reply.h"

#include <algorithm>

namespace zorvex::devserver {
namespace {

constexpr std::size_t MIN_USERNAME_LENGTH = 3;
constexpr std::size_t MAX_USERNAME_LENGTH = 32;
constexpr std::size_t MIN_PASSWORD_LENGTH = 4;

// A field that must be text; numbers and other types do not count.
std::optional<std::string> string_field(const nlohmann::ordered_json& body, const char* key) {
  const auto it = body.find(key);
  // A missing key and a value of the wrong type look the same to the caller.
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool has_control_characters(std::string_view text) {
  // The unsigned parameter matters: where char is signed, the bytes of Polish letters would be
  // negative and count as below 0x20.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The Polish reason a registration is refused, or empty when it is acceptable.
std::string registration_problem(const std::string& username, const std::string& password,
                                 const std::string& email) {
  // size() would count bytes, and "żółw" has 7 of them for its 4 letters.
  const std::size_t name_length = utf8_length(username);
  if (name_length < MIN_USERNAME_LENGTH || name_length > MAX_USERNAME_LENGTH)
    return "Nazwa użytkownika musi mieć od 3 do 32 znaków";
  if (has_control_characters(username)) return "Nazwa użytkownika zawiera niedozwolone znaki";
  if (utf8_length(password) < MIN_PASSWORD_LENGTH) return "Hasło musi mieć min. 4 znaki";
  // An empty address passes, as it is optional. Otherwise only an @ and the absence of control
  // characters are required.
  if (!email.empty() && (email.find('@') == std::string::npos || has_control_characters(email)))
    return "Nieprawidłowy adres e-mail";
  return {};
}

void login(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
  const auto body = read_json_object(req, res);
  // Nothing is written to res here, so the reply is whatever read_json_object left in it.
  if (!body) return;
  const auto username = string_field(*body, "username");
  const auto password = string_field(*body, "password");
  // The name is judged after trimming, but the password is taken as typed, so one made of spaces
  // counts as given.
  if (!username || !password || trim(*username).empty() || password->empty())
    return reply_error(res, 400, "Podaj nazwę użytkownika i hasło");
  // Trimmed just as in register_account; otherwise a name typed with a stray space would not match
  // the stored one.
  const auto account = context.accounts.check_password(trim(*username), *password);
  // The same message covers an unknown name and a wrong password, so the reply does not reveal
  // which names exist.
  if (!account) return reply_error(res, 401, "Nieprawidłowa nazwa użytkownika lub hasło");
  reply_json(res, 200, {{"token", context.accounts.issue_token(*account)},
                        {"user", {{"id", account->id}, {"username", account->username}}}});
}

void register_account(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
  const auto body = read_json_object(req, res);
  if (!body) return;
  const auto username = string_field(*body, "username");
  const auto password = string_field(*body, "password");
  if (!username || !password) return reply_error(res, 400, "Podaj nazwę użytkownika i hasło");
  const auto email_it = body->find("email");
  // A missing or null address is accepted and becomes empty below; a number, list or object is
  // refused.
  if (email_it != body->end() && !email_it->is_string() && !email_it->is_null())
    return reply_error(res, 400, "Nieprawidłowy adres e-mail");
  const std::string name(trim(*username));
  const std::string email(email_it != body->end() && email_it->is_string()
                              ? trim(email_it->get_ref<const std::string&>())
                              : std::string_view{});
  // Checked on the trimmed name, so " ab " counts as two characters and is refused before any
  // account is created.
  if (const std::string problem = registration_problem(name, *password, email); !problem.empty())
    return reply_error(res, 400, problem);
  const auto account = context.accounts.create(name, *password, email);
  // Having no account after the checks above is reported as a name conflict.
  if (!account) return reply_error(res, 409, "Nazwa użytkownika jest już zajęta");
  reply_json(res, 200, {{"token", context.accounts.issue_token(*account)},
                        {"userId", account->id},
                        {"username", account->username}});
}

void verify(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
  const auto account = require_account(req, res, context.accounts);
  if (!account) return;
  reply_json(res, 200, {{"username", account->username}, {"userId", account->id}});
}

void refresh(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
  // Works on the token alone, without looking up the account first; when there is no replacement
  // the client gets the unauthorized reply.
  const auto token = context.accounts.replace_token(bearer_token(req));
  if (!token) return reply_unauthorized(res);
  reply_json(res, 200, {{"token", *token}});
}

}  // namespace

void register_auth_handlers(ServerContext& context) {
  using Handler = void (*)(ServerContext&, const httplib::Request&, httplib::Response&);
  const auto route = [&context](Handler handler) {
    // The handler is captured by value because route's parameter is gone once it returns, while
    // context is held by reference and must outlive the registered routes.
    return [&context, handler](const httplib::Request& req, httplib::Response& res) {
      handler(context, req, res);
    };
  };
  context.routes.Post("/api/auth/login", route(login));
  context.routes.Post("/api/auth/register", route(register_account));
  context.routes.Get("/api/auth/verify", route(verify));
  context.routes.Post("/api/auth/refresh", route(refresh));
}

}  // namespace zorvex::devserver
