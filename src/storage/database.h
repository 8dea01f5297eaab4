#pragma once

#include "core/clock.h"
#include "storage/connection_pool.h"
#include "storage/database_error.h"
#include "storage/db_row.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

struct ExecuteResult {
  std::vector<DbRow> rows;  // all rows when fetched
  std::int64_t last_row_id = 0;
};

struct InstalledGame {
  std::string game_id;
  std::string install_path;
  std::string version;
  std::string installed_at;
  std::optional<std::string> last_played;
};

struct NotificationRow {
  std::int64_t id = 0;
  std::string type;
  std::string title;
  std::string message;
  bool is_read = false;
  std::string created_at;
  std::optional<std::string> data;  // JSON text
};

// The launcher's database facade. Constructing one creates the schema and the default settings
// rows (idempotent). Every instance on the same file shares the file's ConnectionPool, so each
// thread holds one connection however many Database objects exist. Failures throw DatabaseError.
class Database {
 public:
  static constexpr int MAX_ATTEMPTS = 3;
  // The pause after each failed attempt but the last.
  static constexpr std::array<std::chrono::milliseconds, MAX_ATTEMPTS - 1> RETRY_PAUSES{
      std::chrono::milliseconds(100), std::chrono::milliseconds(200)};

  explicit Database(const std::filesystem::path& db_path);
  // The clock times the retry pauses and the time stamps written.
  Database(const std::filesystem::path& db_path, Clock& clock);

  // Runs one statement on this thread's connection. A "locked" failure is retried after 0.1 s
  // and 0.2 s; the third, and any other failure, throws.
  ExecuteResult _execute(std::string_view query, const std::vector<DbValue>& params = {},
                         bool commit = false, bool fetch = true);

  std::string get_setting(std::string_view key, std::string_view default_value = "");
  void set_setting(std::string_view key, std::string_view value);
  // As set_setting, and nothing of the old value stays behind in the file or in its
  // write-ahead log: for a value that must not outlive its replacement, such as a token that an
  // older start stored in clear.
  void set_setting_overwriting(std::string_view key, std::string_view value);

  std::optional<InstalledGame> get_installed_game(std::string_view game_id);
  // Every row at once: one statement for a whole library instead of one per game.
  std::vector<InstalledGame> get_installed_games();
  void save_installed_game(std::string_view game_id, std::string_view install_path,
                           std::string_view version = "");
  void remove_installed_game(std::string_view game_id);
  // Stamps the game's row with the time it was last started. On a connection of its own,
  // opened for this one statement: this thread's pooled connection stays out of it, and so does
  // any transaction another part of the launcher has open there.
  void set_last_played(std::string_view game_id, std::string_view played_at);
  // The installed games started at least once, the latest first, at most `limit`. On a
  // connection of its own, like set_last_played.
  std::vector<InstalledGame> get_recently_played(int limit);

  std::string get_game_note(std::string_view game_id);
  void save_game_note(std::string_view game_id, std::string_view note);

  bool is_favorite(std::string_view game_id);
  bool toggle_favorite(std::string_view game_id);
  std::vector<std::string> get_favorites();

  std::int64_t get_playtime(std::string_view game_id);
  void add_playtime(std::string_view game_id, std::int64_t minutes);

  std::vector<std::string> get_game_tags(std::string_view game_id);
  void add_game_tag(std::string_view game_id, std::string_view tag);
  void remove_game_tag(std::string_view game_id, std::string_view tag);

  std::int64_t add_notification(std::string_view type, std::string_view title,
                                std::string_view message,
                                const nlohmann::json& data = nlohmann::json());
  std::vector<NotificationRow> get_unread_notifications(std::string_view type_filter = "");
  void mark_notification_read(std::int64_t notif_id);
  void mark_all_notifications_read();
  std::int64_t get_notification_count(std::string_view type_filter = "");

  bool is_new_game_notified(std::string_view game_id);
  void mark_new_game_notified(std::string_view game_id);

  std::string get_polling_state(std::string_view key, std::string_view default_value = "");
  void set_polling_state(std::string_view key, std::string_view value);

  bool is_message_notified(std::string_view notif_type, std::string_view unique_key);
  void mark_message_notified(std::string_view notif_type, std::string_view unique_key);
  bool is_invite_notified(std::string_view from_user);
  void mark_invite_notified(std::string_view from_user);
  void cleanup_old_notified(int days = 7);

  const std::filesystem::path& path() const { return pool_.path(); }

 private:
  std::string _now() const;
  // The column of the first row, or default_value when there is no row.
  std::string _value_or(std::string_view query, const std::vector<DbValue>& params,
                        std::string_view column, std::string_view default_value);
  bool _exists(std::string_view query, const std::vector<DbValue>& params);
  void _commit_if_pending();

  ConnectionPool& pool_;
  Clock& clock_;
};

}  // namespace zorvex
