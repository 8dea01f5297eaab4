#pragma once

#include "client/shared_state.h"
#include "core/clock.h"
#include "net/http_client.h"
#include "platform/token_protection.h"
#include "storage/database.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// What a sign-in or a registration came to: on success the server's answer, on failure the
// Polish text that the sign-in window shows.
struct AuthResult {
  bool success = false;
  nlohmann::ordered_json answer;  // the server's body (a bare token arrives as {"token": ...})
  std::string message;
};

// The user's signed-in state with the launcher server: signs in and registers, keeps the token
// record in the settings table (the token itself protected) so that the sign-in survives
// restarts, restores and verifies it at start, signs out, and builds the authorization headers
// of every authenticated call. It owns the program's current_user() and keeps it equal to its own.
class AuthManager {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds read;
  };

  static constexpr std::chrono::hours TOKEN_LIFETIME{5};
  // Sign-in, registration and refresh.
  static constexpr Timeouts AUTH_TIMEOUTS{std::chrono::seconds(5), std::chrono::seconds(10)};
  // The check of a stored sign-in at start, which blocks the start.
  static constexpr Timeouts VERIFY_TIMEOUTS{std::chrono::seconds(3), std::chrono::seconds(5)};
  static constexpr std::size_t MIN_PASSWORD_LENGTH = 4;
  static constexpr std::size_t MIN_USERNAME_LENGTH = 3;
  // A plain-text sign-in answer counts as a token only when it is longer than this.
  static constexpr std::size_t BARE_TOKEN_MAX_REJECTED_LENGTH = 10;
  static constexpr std::string_view TOKEN_SETTING = "auth_token";
  static constexpr std::string_view KEY_FILE_NAME = ".token-key";

  struct Options {
    std::filesystem::path db_path;
    std::string api_url;
    std::filesystem::path home;  // holds the key file of the token protection
    Clock* clock = &real_clock();
    Timeouts auth_timeouts = AUTH_TIMEOUTS;
    Timeouts verify_timeouts = VERIFY_TIMEOUTS;
  };

  using Callback = std::function<void()>;

  // Creates the database (schema and default settings) and reports whether a stored sign-in
  // exists. Throws DatabaseError when the database cannot be opened at all.
  explicit AuthManager(Options options);
  AuthManager(const AuthManager&) = delete;
  AuthManager& operator=(const AuthManager&) = delete;

  // Restores the stored sign-in and verifies it with the server; only a 401 or the local expiry
  // ends it. Blocking (at most 3 s to connect and 5 s to read).
  std::optional<TokenRecord> load_token();
  // Sends the check of the sign-in found at construction to the server now, on a worker, so
  // that load_token() finds the answer waiting. Prints and changes nothing; a token that has
  // expired locally is not sent. Call it before load_token().
  void begin_token_check();
  // Blocking; run them off the UI thread.
  AuthResult login(std::string_view username, std::string_view password);
  AuthResult register_user(std::string_view username, std::string_view password,
                           std::string_view email = "");
  bool save_token(std::string_view username, std::string_view token,
                  const nlohmann::ordered_json& user_id);
  void clear_token();
  bool refresh_token();

  // Safe to call from any thread; empty when nobody with a token is signed in.
  net::HeaderMap get_headers() const;
  std::string get_username() const;
  nlohmann::ordered_json get_user_id() const;
  std::optional<TokenRecord> current() const;

  bool is_logged_in() const;
  bool is_auth_state_changed() const { return auth_state_changed_; }
  void reset_auth_state_flag() { auth_state_changed_ = false; }
  // Runs on every successful sign-in while the manager's lock is held, so a callback must not
  // call back into the manager. Runs at once when a user is already signed in.
  void on_auth_success(Callback callback);

 private:
  // The stored record and whether its token still waits to be stored protected.
  struct StoredRecord {
    TokenRecord record;
    bool clear_text = false;
  };

  struct StoreFailure {
    bool database = false;  // the settings table refused the write
    std::string error;
  };

  std::optional<StoredRecord> read_stored_record();
  net::Request verify_request(const std::string& token) const;
  // The server's answer to the check of `token`: the one sent ahead when it was for this token.
  net::Response verify(const std::string& token);
  // `replaces_clear_text`: the stored record held the token in clear, which must not survive in
  // the database's files.
  std::optional<StoreFailure> store_record_locked(const TokenRecord& record,
                                                  bool replaces_clear_text = false);
  void sign_in_locked(const TokenRecord& record);
  void clear_flags();
  net::Response post_json(std::string_view path, const nlohmann::ordered_json& body);

  Options options_;
  Database db_;
  platform::TokenProtection protection_;
  net::HttpClient http_;

  // The sign-in found at construction, and its check sent ahead (both for the start only).
  std::optional<TokenRecord> found_at_start_;
  struct EarlyCheck {
    std::string token;
    std::future<net::Response> answer;
  };
  std::optional<EarlyCheck> early_check_;

  mutable std::mutex lock_;  // the current user and the stored record
  std::optional<TokenRecord> current_user_;
  std::vector<Callback> auth_callbacks_;
  std::atomic<bool> is_authenticated_ = false;
  std::atomic<bool> auth_state_changed_ = false;
  std::atomic<bool> token_valid_ = false;
};

}  // namespace zorvex
