/*
 * Signs a user in to the launcher server over HTTP and keeps the resulting token record in the
 * settings table, with the token in protected form. The constructor reads that record,
 * begin_token_check may send its check ahead, and load_token then decides whether the stored
 * sign-in still holds. A new token from login or registration goes through save_token, which
 * stores the record before the user counts as signed in. lock_ guards the current user, the
 * callback list and the writes of the record; helpers ending in _locked expect the caller to hold
 * it. Network calls run without it, so reading the headers or the user name never waits for the
 * server.
 */
#include "client/auth_manager.h"

#include "core/console.h"
#include "core/json_text.h"
#include "core/stack_trace.h"
#include "core/text.h"
#include "core/time_text.h"
#include "core/version.h"
#include "net/failure_text.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace zorvex {
namespace {

using nlohmann::ordered_json;

net::ClientOptions account_client_options() {
  net::ClientOptions options;
  options.default_headers = {{"User-Agent", std::string(USER_AGENT)}};
  return options;
}

AuthResult failure(std::string message) { return {false, nullptr, std::move(message)}; }

// The user's words for an exchange that got no answer because the connection failed; empty for
// any other outcome.
// The three failures of a call that the window names; nothing for any other.
std::optional<std::string> connection_failure_text(const net::Response& response) {
  // load_token uses the result only as a yes or no to pick its console text, while login and
  // register_user return the text itself to the window.
  switch (response.transport) {
    case net::FailureKind::ConnectTimeout:
    case net::FailureKind::ReadTimeout:
    case net::FailureKind::Connection:
      return net::failure_text(response);
    default:
      return std::nullopt;
  }
}

// The first of `keys` that holds a non-empty text; empty when there is none or `value` is not an
// object.
std::string first_text(const ordered_json& value, std::initializer_list<const char*> keys) {
  if (!value.is_object()) return {};
  for (const char* key : keys) {
    const auto it = value.find(key);
    // The type test comes first because get_ref throws on a value that is not a string. A number
    // or an empty text under one key does not end the search: {"token": "", "access_token": "abc"}
    // gives "abc".
    if (it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      return it->get<std::string>();
  }
  return {};
}

// The first of `keys` that holds an id (text or number, not null, not empty text); else "".
ordered_json first_id(const ordered_json& value, std::initializer_list<const char*> keys) {
  if (!value.is_object()) return "";
  for (const char* key : keys) {
    const auto it = value.find(key);
    // The number 0 counts as an id; only null and empty text are passed over, so {"id": null,
    // "userId": 7} gives 7 with its JSON type kept.
    if (it == value.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty()))
      continue;
    return *it;
  }
  return "";
}

// A bare token is one word of visible ASCII without markup: a captive portal's HTML page, or any
// text with a line break in it, would otherwise become the bearer of every later call.
bool looks_like_bare_token(std::string_view text) {
  // The cast matters where char is signed: bytes of non-ASCII text would be negative there. all_of
  // is true for an empty text, so the caller has to rule that out by length.
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && c != '<' && c != '>';
  });
}

// A failure text of the server, as the sign-in window shows it.
std::string server_message(const ordered_json& body, std::initializer_list<const char*> keys) {
  // The result is empty when the body is no object or no key holds text; the callers then show a
  // message built from the HTTP status.
  return without_bidi_controls(first_text(body, keys));
}

std::string token_in(const ordered_json& body) {
  return first_text(body, {"token", "accessToken", "access_token"});
}

// read_stored_record looks these keys up by the same names, so a renamed key would lose the field
// in records already stored. The token comes as a separate argument because record.token holds the
// plain one, which must not end up here.
ordered_json stored_form(const TokenRecord& record, const std::string& protected_token) {
  return {{"username", record.username},
          {"token", protected_token},
          {"userId", record.user_id},
          {"saved_at", record.saved_at},
          {"expires_at", record.expires_at}};
}

// A time field as text; a value of another type is kept in its JSON form so that it fails to
// parse as a date instead of vanishing.
std::string time_field(const ordered_json& record, const char* key) {
  const auto it = record.find(key);
  // A missing or null time becomes empty text, which the expiry checks take as a record without a
  // local expiry.
  if (it == record.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// One failing callback must not keep the others from running.
void run_callback(const AuthManager::Callback& callback) {
  // sign_in_locked calls this inside the try blocks of save_token and load_token, so an escaping
  // exception would make them report failure although the user is already signed in.
  try {
    callback();
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd callbacku: {}", e.what());
  } catch (...) {
    console::line("⚠️ Błąd callbacku: nieznany wyjątek");
  }
}

}  // namespace

// options_ is declared before db_ and protection_ in the class, so it is already filled when their
// initialisers read the paths from it. Nobody is signed in after construction: a record found here
// only sets token_valid_, and is_logged_in() stays false until sign_in_locked runs.
AuthManager::AuthManager(Options options)
    : options_(std::move(options)),
      db_(options_.db_path),
      protection_(options_.home / KEY_FILE_NAME),
      http_(account_client_options()) {
  if (const auto stored = read_stored_record()) {
    const std::string& name = stored->record.username;
    console::print("✅ Znaleziono token w bazie: {}", name.empty() ? "unknown" : name);
    token_valid_ = true;
    found_at_start_ = stored->record;
  } else {
    console::line("📁 Brak tokena w bazie");
  }
}

// Only builds the request, so the check sent ahead and the one sent by verify() ask the server the
// same thing.
net::Request AuthManager::verify_request(const std::string& token) const {
  auto request = net::Request::get(options_.api_url + "/api/auth/verify")
                     .with_timeouts(options_.verify_timeouts.connect, options_.verify_timeouts.read);
  request.headers.set("Authorization", "Bearer " + token);
  return request;
}

void AuthManager::begin_token_check() {
  // A second call while a check is pending sends nothing more.
  if (!found_at_start_ || early_check_) return;
  const TokenRecord& record = *found_at_start_;
  if (!record.expires_at.empty()) {
    // An expiry that does not parse does not stop the check, just as load_token leaves such a
    // record to the server's answer.
    const auto expires = parse_iso_local(record.expires_at);
    if (expires && options_.clock->now() > *expires) return;
  }
  // A client of its own: this one may be busy meanwhile.
  early_check_ = EarlyCheck{
      record.token, std::async(std::launch::async, [request = verify_request(record.token)] {
        // The worker has its own copy of the request and touches no member of the manager, so it
        // needs no lock.
        return net::HttpClient(account_client_options()).send(request);
      })};
}

net::Response AuthManager::verify(const std::string& token) {
  // Taking the check out of the member means its answer serves once; a later call asks the server
  // anew. If it was for another token, its future is destroyed on return, which waits for the
  // worker to finish. get() also rethrows an exception from the worker, which load_token catches.
  std::optional<EarlyCheck> early = std::exchange(early_check_, std::nullopt);
  if (early && early->token == token) return early->answer.get();
  return http_.send(verify_request(token));
}

// Gives nothing both for an absent record and for one that cannot be used. Only text that is not
// JSON is wiped; after the other failures the record stays in the database.
std::optional<AuthManager::StoredRecord> AuthManager::read_stored_record() {
  const auto unreadable = [](std::string_view error) -> std::optional<StoredRecord> {
    console::print("⚠️ Błąd odczytu tokena: {}", error);
    return std::nullopt;
  };
  try {
    const std::string text = db_.get_setting(TOKEN_SETTING);
    // clear_token and the wipe below store an empty text instead of deleting the setting, so blank
    // text means no record.
    if (trim(text).empty()) return std::nullopt;
    const JsonParse parsed = parse_json(text);
    const ordered_json& data = parsed.value;
    if (!parsed.ok) {
      console::line("⚠️ Uszkodzone dane tokena - czyszczę");
      db_.set_setting(TOKEN_SETTING, "");
      return std::nullopt;
    }
    if (!data.is_object()) return unreadable("zapis tokena nie jest obiektem JSON");
    const std::string stored_token = first_text(data, {"token"});
    if (stored_token.empty()) return unreadable("brak tokena w zapisie");
    const auto plain = protection_.unprotect(stored_token);
    if (!plain.ok) return unreadable(plain.error);

    StoredRecord stored;
    stored.record.username = first_text(data, {"username"});
    stored.record.token = plain.text;
    stored.record.user_id = data.contains("userId") ? data.at("userId") : ordered_json("");
    stored.record.saved_at = time_field(data, "saved_at");
    stored.record.expires_at = time_field(data, "expires_at");
    // A token stored in clear that came through unprotect is used as it is; the flag makes
    // load_token write it back in protected form.
    stored.clear_text = !platform::TokenProtection::is_protected(stored_token);
    return stored;
  } catch (const std::exception& e) {
    return unreadable(e.what());
  }
}

std::optional<AuthManager::StoreFailure> AuthManager::store_record_locked(const TokenRecord& record,
                                                                         bool replaces_clear_text) {
  // Sealing comes before any write, so when it fails the earlier record is still in the table.
  const auto sealed = protection_.protect(record.token);
  if (!sealed.ok) return StoreFailure{false, sealed.error};
  try {
    // With the replace handler, invalid UTF-8 in a name is substituted. The default handler would
    // throw an exception that the catch for DatabaseError below does not take.
    const std::string text =
        stored_form(record, sealed.text).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    if (replaces_clear_text)
      db_.set_setting_overwriting(TOKEN_SETTING, text);
    else
      db_.set_setting(TOKEN_SETTING, text);
  } catch (const DatabaseError& e) {
    return StoreFailure{true, e.what()};
  }
  return std::nullopt;
}

// The caller holds lock_. User and flags are set before the callbacks run, so a callback that
// reads the program's current user already sees the new one.
void AuthManager::sign_in_locked(const TokenRecord& record) {
  current_user_ = record;
  set_current_user(record);
  token_valid_ = true;
  is_authenticated_ = true;
  auth_state_changed_ = true;
  for (const Callback& callback : auth_callbacks_) run_callback(callback);
}

// Needs no lock because the flags are atomic; load_token calls it without holding one. It leaves
// current_user_ alone, which clear_token resets itself.
void AuthManager::clear_flags() {
  is_authenticated_ = false;
  auth_state_changed_ = false;
  token_valid_ = false;
}

bool AuthManager::save_token(std::string_view username, std::string_view token,
                             const ordered_json& user_id) {
  std::lock_guard lock(lock_);
  try {
    // One reading of the clock serves both times, so they lie exactly TOKEN_LIFETIME apart: saved
    // at 10:00, valid until 15:00.
    const auto now = options_.clock->now();
    const TokenRecord record{std::string(username), std::string(token), user_id, iso_local(now),
                             iso_local(now + TOKEN_LIFETIME)};
    // Storing comes before signing in: when it fails, the user who was signed in before stays so
    // and no callback runs.
    if (const auto failed = store_record_locked(record)) {
      if (failed->database) {
        console::line("❌ Błąd zapisu tokenu do bazy");
      } else {
        console::print("❌ Błąd zapisu tokenu: {}", failed->error);
        console::print_stack_trace();
      }
      return false;
    }
    console::line("✅ Token zapisany pomyślnie!");
    console::print("   👤 Użytkownik: {}", record.username);
    console::print("   ⏰ Ważny do: {}", record.expires_at);
    sign_in_locked(record);
    return true;
  } catch (const std::exception& e) {
    console::print("❌ Błąd zapisu tokenu: {}", e.what());
    console::print_stack_trace();
    return false;
  }
}

void AuthManager::clear_token() {
  // The mutex is not recursive, so a caller must not hold it already; load_token calls this before
  // taking the lock itself.
  std::lock_guard lock(lock_);
  try {
    db_.set_setting(TOKEN_SETTING, "");
    console::line("🗑️ Usunięto token z bazy");
  } catch (const DatabaseError& e) {
    // The record stays and would sign the user in again at the next start: say so.
    console::print("⚠️ Błąd usuwania tokena z bazy: {}", e.what());
  }
  // Runs even when the database write failed, so the user is signed out of the running program in
  // any case.
  current_user_.reset();
  set_current_user(std::nullopt);
  clear_flags();
  console::line("👤 Wylogowano użytkownika");
}

std::optional<TokenRecord> AuthManager::load_token() {
  try {
    auto stored = read_stored_record();
    if (!stored) {
      console::line("📁 Brak tokena w bazie - wymagane logowanie");
      clear_flags();
      return std::nullopt;
    }
    console::line("📖 Odczytuję token z bazy");
    const TokenRecord& record = stored->record;

    if (!record.expires_at.empty()) {
      const auto expires = parse_iso_local(record.expires_at);
      if (!expires) {
        // An unreadable date does not end the sign-in; the server's answer below decides.
        console::line("⚠️ Błąd formatu daty ważności");
      } else if (options_.clock->now() > *expires) {
        // The comparison is strict, so a token checked at the very instant of its expiry is still
        // sent to the server.
        console::print("⚠️ Token wygasł lokalnie (był ważny do {})", record.expires_at);
        clear_token();
        return std::nullopt;
      }
    }

    console::line("🔄 Weryfikacja tokena z serwerem...");
    const net::Response response = verify(record.token);
    if (!response.answered()) {
      // Both branches differ only in what they print. Either way control goes on to the sign-in
      // below, so the stored user can work offline.
      if (connection_failure_text(response))
        console::line("⚠️ Brak połączenia z serwerem - używam tokena offline");
      else
        console::print("⚠️ Błąd weryfikacji: {}", response.error);
    } else if (response.status == 200) {
      console::line("✅ Token zweryfikowany pomyślnie!");
      if (const auto body = response.json()) {
        const std::string name = first_text(*body, {"username"});
        console::print("   👤 Użytkownik: {}", name.empty() ? record.username : name);
      }
    } else if (response.status == 401) {
      console::line("❌ Token nieprawidłowy (401) - wymagane logowanie");
      clear_token();
      return std::nullopt;
    } else {
      // Any other status, such as 500, says nothing certain about the token, so the stored sign-in
      // is kept.
      console::print("⚠️ Odpowiedź serwera: {}", response.status);
    }

    // Taken only now: clear_token above locks for itself, and holding the mutex during the check
    // would block get_headers() for as long as the server takes.
    std::lock_guard lock(lock_);
    // A failed rewrite is only printed; the user is signed in all the same, and the record still
    // in clear is tried again at the next load.
    if (stored->clear_text) {
      // Older data kept the token in clear; from now on only the protected form is stored.
      if (const auto failed = store_record_locked(record, true))
        console::print("❌ Błąd zapisu tokenu: {}", failed->error);
    }
    sign_in_locked(record);
    return record;
  } catch (const std::exception& e) {
    console::print("❌ Błąd ładowania tokenu: {}", e.what());
    console::print_stack_trace();
    clear_flags();
    return std::nullopt;
  }
}

net::Response AuthManager::post_json(std::string_view path, const ordered_json& body) {
  auto request = net::Request::post_json(options_.api_url + std::string(path), body)
                     .with_timeouts(options_.auth_timeouts.connect, options_.auth_timeouts.read);
  request.headers.set("Content-Type", "application/json");
  request.headers.set("Accept", "application/json");
  return http_.send(request);
}

AuthResult AuthManager::login(std::string_view username_typed, std::string_view password) {
  // Only the name is trimmed: " ala " is sent as "ala", while blanks in the password are kept as
  // part of it.
  const std::string username(trim(username_typed));
  if (username.empty() || password.empty()) return failure("Wypełnij wszystkie pola");

  console::print("📤 Próba logowania: {}", username);
  const net::Response response =
      post_json("/api/auth/login", {{"username", username}, {"password", password}});
  if (!response.answered()) {
    if (auto text = connection_failure_text(response)) return failure(std::move(*text));
    console::print("❌ Błąd logowania: {}", response.error);
    console::print_stack_trace();
    return failure("Błąd: " + net::failure_text(response));
  }
  console::print("📥 Status: {}", response.status);

  const auto body = response.json();
  if (!body) {
    // Some servers answer a sign-in with the bare token as plain text. Measured without the
    // blanks around it, so that a body of blanks never becomes an empty token.
    const std::string bare(trim(response.body));
    // Ten characters are refused and eleven accepted, so a short plain answer such as "OK" is not
    // taken for a token.
    if (response.status == 200 && utf8_length(bare) > BARE_TOKEN_MAX_REJECTED_LENGTH &&
        looks_like_bare_token(bare)) {
      // A bare token comes with no user data, so a fixed id is stored with it.
      save_token(username, bare, "1");
      return {true, {{"token", bare}}, {}};
    }
    return failure(fmt::format("Nieprawidłowa odpowiedź serwera: {}", response.status));
  }

  if (response.status == 200) {
    const std::string token = token_in(*body);
    if (token.empty()) return failure("Brak tokena w odpowiedzi serwera");
    // Without a "user" entry the empty object makes first_id return "", and the sign-in goes ahead
    // with an empty id.
    const ordered_json user =
        body->is_object() && body->contains("user") ? (*body)["user"] : ordered_json::object();
    save_token(username, token, first_id(user, {"id", "userId", "_id"}));
    return {true, *body, {}};
  }

  // "error" is preferred to "message" when the body has both.
  std::string message = server_message(*body, {"error", "message"});
  if (message.empty()) message = fmt::format("Błąd logowania: {}", response.status);
  console::print("❌ Błąd: {}", message);
  return failure(std::move(message));
}

AuthResult AuthManager::register_user(std::string_view username_typed, std::string_view password,
                                      std::string_view email_typed) {
  const std::string username(trim(username_typed));
  const std::string email(trim(email_typed));
  if (username.empty() || password.empty()) return failure("Wypełnij wszystkie pola");
  // "abc" is refused here without asking the server; "abcd" is sent.
  if (utf8_length(password) < MIN_PASSWORD_LENGTH) return failure("Hasło musi mieć min. 4 znaki");

  const net::Response response = post_json(
      "/api/auth/register", {{"username", username}, {"password", password}, {"email", email}});
  if (!response.answered()) {
    if (auto text = connection_failure_text(response)) return failure(std::move(*text));
    console::print("❌ Błąd rejestracji: {}", response.error);
    return failure("Błąd: " + net::failure_text(response));
  }

  const auto body = response.json();
  if (response.status == 200) {
    // The body is not quoted: it may be a bare token.
    if (!body) return failure("Błąd: odpowiedź serwera nie jest poprawnym JSON-em");
    // An answer without a token still counts as a successful registration, but signs nobody in.
    // The id is looked for at the top level of the body, not under "user" as in login.
    if (const std::string token = token_in(*body); !token.empty())
      save_token(username, token, first_id(*body, {"userId", "id"}));
    return {true, *body, {}};
  }
  // A body that is not JSON gives an empty message here, so the window shows the status instead.
  std::string message = body ? server_message(*body, {"error"}) : std::string();
  if (message.empty()) message = fmt::format("Błąd serwera: {}", response.status);
  return failure(std::move(message));
}

bool AuthManager::refresh_token() {
  // A copy, because the user may change while the request runs; it is compared with the current
  // one once the answer is in.
  const std::optional<TokenRecord> before = current();
  if (!before) return false;
  net::Request request;
  request.method = net::Method::Post;
  request.url = options_.api_url + "/api/auth/refresh";
  // get_headers() takes lock_ itself, so this has to come before the lock below.
  request.headers = get_headers();
  request.with_timeouts(options_.auth_timeouts.connect, options_.auth_timeouts.read);
  const net::Response response = http_.send(request);
  if (!response.answered() || response.status != 200) return false;
  // A body that is not JSON becomes a JSON null, in which token_in finds nothing.
  const std::string token = token_in(response.json().value_or(nullptr));
  if (token.empty()) return false;

  std::lock_guard lock(lock_);
  // A sign-out or another sign-in while the call ran wins over its answer.
  if (!current_user_ || current_user_->username != before->username ||
      current_user_->token != before->token)
    return false;
  current_user_->token = token;
  // Publishes the new token to the program's shared user too, which would otherwise go on offering
  // the old one.
  set_current_user(current_user_);
  if (store_record_locked(*current_user_)) return false;
  console::line("✅ Token odświeżony");
  return true;
}

net::HeaderMap AuthManager::get_headers() const {
  std::lock_guard lock(lock_);
  // Callers get an empty map, not headers with an empty bearer.
  if (!current_user_ || current_user_->token.empty()) return {};
  return {{"Authorization", "Bearer " + current_user_->token},
          {"Content-Type", "application/json"},
          {"User-Agent", std::string(USER_AGENT)}};
}

std::optional<TokenRecord> AuthManager::current() const {
  std::lock_guard lock(lock_);
  // Returned as a copy made under the lock, so the caller can read it while another thread signs
  // out.
  return current_user_;
}

std::string AuthManager::get_username() const {
  std::lock_guard lock(lock_);
  return current_user_ ? current_user_->username : std::string();
}

ordered_json AuthManager::get_user_id() const {
  std::lock_guard lock(lock_);
  return current_user_ ? current_user_->user_id : ordered_json("");
}

bool AuthManager::is_logged_in() const {
  std::lock_guard lock(lock_);
  // All three are needed: token_valid_ alone may be true from construction on, before load_token
  // has restored the user.
  return current_user_ && is_authenticated_ && token_valid_;
}

void AuthManager::on_auth_success(Callback callback) {
  bool signed_in = false;
  {
    // Adding the callback and looking at the user happen under one lock, so no sign-in slips
    // between them: an earlier one is seen here, a later one finds the callback in the list.
    std::lock_guard lock(lock_);
    auth_callbacks_.push_back(callback);
    signed_in = current_user_.has_value();
  }
  // Runs after the lock is released, unlike the calls from sign_in_locked.
  if (signed_in) run_callback(callback);
}

}  // namespace zorvex
