/*
 * Keeps the signed-in user's library in step with the server, starts installed games and watches
 * the catalogue for new ones. A library read tries the memory cache, then the server; a usable
 * answer refreshes the cache, and a failed one falls back on the last list kept for that user.
 * Calls that change the library drop the cached list once the server accepts them, so the next
 * read asks again. The library cache and the monitor's state have a mutex each, and neither is
 * held during a request or while new games are reported.
 */
#include "client/game_manager.h"

#include "core/console.h"
#include "core/json_text.h"
#include "core/os_error.h"
#include "core/text.h"
#include "core/time_text.h"
#include "net/failure_text.h"
#include "net/url.h"
#include "platform/process_launcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace zorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a failed fetch of a JSON list prints, by cause.
struct FetchTexts {
  std::string_view timeout;
  std::string_view connection;
  std::string_view failure;       // followed by the cause
  std::string_view invalid_json;  // followed by the parser's message
};

// The last two texts end in ": " because the cause is printed straight after them.
constexpr FetchTexts LIBRARY_FETCH_TEXTS{"Timeout podczas pobierania biblioteki",
                                         "Błąd połączenia z serwerem biblioteki",
                                         "Błąd biblioteki: ", "Nieprawidłowa odpowiedź JSON: "};
constexpr FetchTexts STORE_FETCH_TEXTS{"⏱️ Timeout pobierania sklepu", "🔌 Błąd połączenia ze sklepem",
                                       "⚠️ Błąd pobierania sklepu: ", "⚠️ Błąd pobierania sklepu: "};

// The answer's JSON body, or nothing after printing why there is none.
std::optional<nlohmann::ordered_json> json_answer(const net::Response& response,
                                                  const FetchTexts& texts) {
  switch (response.failure_kind()) {
    case net::FailureKind::None:
      break;
    case net::FailureKind::ConnectTimeout:
    case net::FailureKind::ReadTimeout:
      console::line(texts.timeout);
      return std::nullopt;
    case net::FailureKind::Connection:
      console::line(texts.connection);
      return std::nullopt;
    case net::FailureKind::Aborted:  // the caller asked to stop: nothing went wrong
      return std::nullopt;
    // An error status is reported by its number alone; the body is not parsed here.
    case net::FailureKind::HttpStatus:
      console::print("{}HTTP {}", texts.failure, response.status);
      return std::nullopt;
    default:
      console::print("{}{}", texts.failure, response.error);
      return std::nullopt;
  }
  JsonParse parsed = parse_json(response.body);
  // When an oversized body fails to parse, its size is given as the cause instead of the parser's
  // message.
  if (!parsed.ok) {
    console::print("{}{}", texts.invalid_json,
                   response.body_too_large ? "odpowiedź jest za duża" : parsed.error);
    return std::nullopt;
  }
  // The explicit move matters: a member of a local is not moved by a plain return, so the whole
  // JSON tree would be copied.
  return std::move(parsed.value);
}

// Lists a folder sorted by file name, since directory iteration promises no order. If reading
// fails part of the way, `error` is set and the entries read so far are still returned, so callers
// that need a complete list must check it.
std::vector<fs::directory_entry> entries_by_name(const fs::path& folder, std::error_code& error) {
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  // Native names compare by character code, so letter case counts: "Setup.exe" comes before
  // "game.exe".
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  return entries;
}

// The name is tested first, so the file type is queried only for matching names. A folder called
// "data.exe" is rejected, and an entry whose type cannot be read counts as no match.
bool is_exe_file(const fs::directory_entry& entry) {
  std::error_code ignored;
  return utf8_lower(entry.path().filename().string()).ends_with(".exe") &&
         entry.is_regular_file(ignored);
}

// Relies on the entries being sorted already: the first match is then the first by name.
std::optional<fs::path> first_exe(const std::vector<fs::directory_entry>& entries) {
  const auto it = std::find_if(entries.begin(), entries.end(), is_exe_file);
  if (it == entries.end()) return std::nullopt;
  return it->path();
}

// Only the default case uses `error`; the named causes have fixed texts of their own.
std::string launch_failure_text(platform::StartFailure failure, const std::string& error) {
  switch (failure) {
    case platform::StartFailure::NotFound:
      return "Nie znaleziono pliku wykonywalnego";
    case platform::StartFailure::PermissionDenied:
      return "Brak uprawnień do uruchomienia";
    case platform::StartFailure::NeedsWine:
      return "Błąd uruchamiania: gra dla Windows wymaga programu wine, którego nie znaleziono";
    default:
      return "Błąd uruchamiania: " + error;
  }
}

// The games' names (default "Unknown"), each between `quote`, separated by ", ".
std::string joined_names(const std::vector<GameRecord>& games, std::string_view quote) {
  // With the quote "'" the names Alfa and Beta give 'Alfa', 'Beta'.
  std::string names;
  for (const GameRecord& game : games) {
    if (!names.empty()) names += ", ";
    names += fmt::format("{0}{1}{0}", quote, game.text("name", "Unknown"));
  }
  return names;
}

}  // namespace

GameManager::GameManager(Database& db, Options options) : db_(db), options_(std::move(options)) {
  // An empty path leaves the disk copy unset, and every later use tests for that.
  if (!options_.library_copy.empty()) library_copy_.emplace(options_.library_copy);
  if (options_.start_monitor) start_monitor();
  console::print("✅ GameManager z monitoringiem nowych gier (co {}s)", STORE_CHECK_INTERVAL.count());
}

GameManager::~GameManager() {
  // The monitor's task uses this object, so it is stopped before the members are destroyed.
  // Clearing the flag first lets a request in progress see that it should give up.
  monitoring_active_ = false;
  monitor_.stop();
}

// ---- library on the server ----

std::optional<std::string> GameManager::signed_in_username() const {
  // An unset callback, a missing name and an empty name all become "nobody signed in", so callers
  // have a single case to test.
  std::optional<std::string> name = options_.username ? options_.username() : std::nullopt;
  if (name && name->empty()) return std::nullopt;
  return name;
}

std::string GameManager::library_url(std::string_view username) const {
  return net::url_with_segments(options_.api_url, {"api", "users", username, "library"});
}

net::Request GameManager::authorized(net::Request request) const {
  // The headers are asked for again on each request, so a change of account takes effect with the
  // next call.
  if (options_.headers) request.with_headers(options_.headers());
  return request;
}

// The caller must hold lock_. The user name is compared too, so that after a change of account one
// user never gets the other's list. A last_fetch_ of zero lies so far back on a real clock that
// the list counts as stale.
bool GameManager::library_cache_fresh_locked(const std::string& username) const {
  return library_cache_ && library_user_ == username &&
         options_.clock->now() - last_fetch_ < CACHE_TTL;
}

LibraryList GameManager::cached_library(const std::string& username) {
  {
    std::lock_guard lock(lock_);
    // Age is not checked here: this is the fallback after a failed request, where an old list is
    // better than none.
    if (library_cache_ && library_user_ == username) return library_cache_;
  }
  if (!library_copy_) return nullptr;
  // The disk is read without the lock, so other threads can use the cache meanwhile.
  LibraryList stored = library_copy_->load(username);
  if (!stored) return nullptr;
  console::print("📁 Biblioteka z kopii na dysku ({} gier)", stored->size());
  // Kept in memory as stale: the next call asks the server again.
  std::lock_guard lock(lock_);
  library_cache_ = stored;
  library_user_ = username;
  last_fetch_ = {};
  return stored;
}

LibraryList GameManager::get_server_library(bool force_refresh) {
  LibraryList list = fetch_server_library(force_refresh);
  // Turns the null of a failed or signed-out fetch into an empty list, so callers can iterate
  // without a check.
  return list ? list : std::make_shared<const std::vector<LibraryEntry>>();
}

// The name is read once and used for the cache test, the address and the storing, so an account
// change during the request cannot file the answer under another user.
LibraryList GameManager::fetch_server_library(bool force_refresh) {
  const auto username = signed_in_username();
  if (!username) return nullptr;
  if (!force_refresh) {
    std::lock_guard lock(lock_);
    if (library_cache_fresh_locked(*username)) return library_cache_;
  }

  // The lock is not held across the request: overlapping refreshes both ask, the later one wins.
  const net::Response response = http_.send(authorized(
      net::Request::get(library_url(*username)).with_timeouts(CONNECT_TIMEOUT, READ_TIMEOUT)));
  const auto body = json_answer(response, LIBRARY_FETCH_TEXTS);
  // A failed request leaves last_fetch_ as it was or sets it to zero, so it never makes an old
  // list look fresh.
  if (!body) return cached_library(*username);
  // Anything but a list would replace the user's library with nothing: keep what we had.
  if (!body->is_array()) {
    console::print("{}oczekiwano listy gier", LIBRARY_FETCH_TEXTS.invalid_json);
    return cached_library(*username);
  }
  // Made once per answer; every caller until the next one shares it.
  LibraryList entries = library_list(*body);

  bool changed = true;
  {
    std::lock_guard lock(lock_);
    // The lists are compared by content, not by pointer, since each answer builds a new one. This
    // must happen before the cache is overwritten below.
    changed = !library_cache_ || library_user_ != *username || *library_cache_ != *entries;
    library_cache_ = entries;
    library_user_ = *username;
    last_fetch_ = options_.clock->now();
  }
  // The file is written outside the lock and only when the list or its user differs from what
  // memory held, so repeated refreshes with the same answer do not touch the disk.
  if (changed && library_copy_) library_copy_->save(*username, *entries);
  return entries;
}

void GameManager::invalidate_cache() {
  std::lock_guard lock(lock_);
  // With the list gone, a failed fetch can only fall back on the disk copy. library_user_ may
  // stay, because it is not considered without a list.
  library_cache_.reset();
  last_fetch_ = {};
}

std::pair<bool, nlohmann::ordered_json> GameManager::add_to_library_server(std::string_view game_id) {
  const auto username = signed_in_username();
  if (!username) return {false, "Zaloguj się"};

  const net::Response response = http_.send(authorized(
      net::Request::post_json(library_url(*username), {{"gameId", std::string(game_id)}})
          .with_timeouts(CONNECT_TIMEOUT, READ_TIMEOUT)));
  // This looks only at whether an answer arrived; error statuses are handled below, where the
  // server's own message can be used.
  switch (response.transport) {
    case net::FailureKind::None:
      break;
    case net::FailureKind::ConnectTimeout:
    case net::FailureKind::ReadTimeout:
      return {false, "Timeout - spróbuj ponownie"};
    default:
      console::print("⚠️ Błąd dodawania do biblioteki: {}", response.error);
      return {false, "Błąd połączenia: " + net::failure_text(response)};
  }
  // Only 200 counts as success here; another 2xx status is returned as an error too.
  if (response.status != 200) return {false, _extract_error(response)};

  // The game is in the library now, whatever the body says.
  invalidate_cache();
  JsonParse parsed = parse_json(response.body);
  if (!parsed.ok) {
    console::print("⚠️ Nieczytelna odpowiedź serwera biblioteki: {}", parsed.error);
    return {false, "Błąd połączenia: nieprawidłowa odpowiedź serwera"};
  }
  return {true, std::move(parsed.value)};
}

bool GameManager::remove_from_library_server(std::string_view game_id) {
  const auto username = signed_in_username();
  if (!username) return false;

  // The game id is added as a further segment of the library address, so the request concerns this
  // one entry.
  const net::Response response = http_.send(authorized(
      net::Request::del(net::url_with_segments(library_url(*username), {game_id}))
          .with_timeouts(CONNECT_TIMEOUT, READ_TIMEOUT)));
  if (!response.answered()) {
    console::print("Błąd usuwania: {}", response.error);
    return false;
  }
  if (response.status != 200) {
    console::print("Błąd usuwania gry {}: HTTP {}", game_id, response.status);
    return false;
  }
  invalidate_cache();
  return true;
}

bool GameManager::update_install_status(std::string_view game_id, bool installed,
                                        std::optional<std::string> install_path) {
  const auto username = signed_in_username();
  if (!username) return false;

  // Without a path, installPath is sent as an explicit null rather than left out.
  const nlohmann::ordered_json body = {
      {"installed", installed},
      {"installPath", install_path ? nlohmann::ordered_json(*install_path) : nullptr}};
  const net::Response response = http_.send(authorized(
      net::Request::put_json(net::url_with_segments(library_url(*username), {game_id}), body)
          .with_timeouts(INSTALL_STATUS_TIMEOUT, INSTALL_STATUS_TIMEOUT)));
  // Failures are not printed here; the caller learns of them only from the result.
  if (!response.ok()) return false;
  invalidate_cache();
  return true;
}

std::string GameManager::_extract_error(const net::Response& response) {
  const auto body = response.json();
  if (!body) return fmt::format("Błąd HTTP {}", response.status);
  if (body->is_object()) {
    const auto it = body->find("error");
    // An `error` that is not a string is shown as its JSON text: {"error": {"code": 5}} gives
    // {"code":5}. A null counts as absent. Bidirectional control characters are removed, as they
    // could reorder the displayed text.
    if (it != body->end() && !it->is_null())
      return without_bidi_controls(it->is_string() ? it->get<std::string>() : it->dump());
  }
  return fmt::format("HTTP {}", response.status);
}

// ---- launching ----

std::optional<fs::path> GameManager::_find_executable(const fs::path& folder,
                                                      std::error_code& error) {
  // A listing error ends the search even if some entries were read, because the first executable
  // by name might be among the unread ones.
  const auto entries = entries_by_name(folder, error);
  if (error) return std::nullopt;
  if (auto found = first_exe(entries)) return found;
  for (const auto& entry : entries) {
    // Each subfolder has its own error code, so a failure there does not reach `error`, which
    // launch_game treats as a failure of the whole search.
    std::error_code ignored;
    if (!entry.is_directory(ignored)) continue;
    // A subfolder that cannot be read holds nothing we can start.
    if (auto found = first_exe(entries_by_name(entry.path(), ignored))) return found;
  }
  return std::nullopt;
}

std::pair<bool, std::string> GameManager::launch_game(std::string_view game_id,
                                                      const fs::path& install_path) {
  std::error_code error;
  // A missing folder and a path that is a file end here, so errors further down concern a folder
  // that exists.
  if (install_path.empty() || !fs::is_directory(install_path, error))
    return {false, "Nie znaleziono pliku wykonywalnego"};

  const auto executable = _find_executable(install_path, error);
  if (error) {
    // The comparison with std::errc works for the error codes of each platform.
    if (error == std::errc::permission_denied) return {false, "Brak uprawnień do uruchomienia"};
    console::print("⚠️ Błąd uruchamiania {}: {}", install_path.string(), error.message());
    return {false, "Błąd uruchamiania: " + os_error_text(error.value())};
  }
  if (!executable) return {false, "Nie znaleziono pliku .exe"};

  // The game starts in the folder of its executable, not in install_path: for
  // "games/x/bin/run.exe" that is "games/x/bin", where relative paths to its data are resolved.
  platform::StartResult started = platform::start_detached(*executable, executable->parent_path());
  if (!started.process) {
    if (!started.system_error.empty())
      console::print("⚠️ Błąd uruchamiania {}: {}", executable->string(), started.system_error);
    return {false, launch_failure_text(started.failure, started.error)};
  }

  // Starting the same game again replaces the earlier entry, so is_game_running then answers for
  // the latest process only.
  running_games_.insert_or_assign(
      std::string(game_id),
      RunningGame{std::move(*started.process), iso_local(options_.clock->now())});
  // A database error is caught inside this call, so a game that has started is still reported as
  // started.
  update_last_played(game_id);
  return {true, "Uruchomiono"};
}

// Entries stay in the map after a game ends, so being listed is not enough and the process itself
// is asked.
bool GameManager::is_game_running(std::string_view game_id) {
  const auto it = running_games_.find(game_id);
  return it != running_games_.end() && !it->second.process.has_exited();
}

void GameManager::update_last_played(std::string_view game_id) {
  try {
    db_.set_last_played(game_id, iso_local(options_.clock->now()));
  } catch (const DatabaseError& e) {
    console::print("Błąd aktualizacji last_played: {}", e.what());
  }
}

// Nothing is returned both for a game that is not installed and for a database error; only the
// error is printed.
std::optional<std::string> GameManager::get_local_install_path(std::string_view game_id) {
  try {
    const auto record = db_.get_installed_game(game_id);
    if (!record) return std::nullopt;
    return record->install_path;
  } catch (const DatabaseError& e) {
    console::print("⚠️ Błąd odczytu instalacji {}: {}", game_id, e.what());
    return std::nullopt;
  }
}

// ---- catalogue monitor ----

void GameManager::start_monitor() {
  // The flag is set before the loop starts, because a check whose keep_going reads false would
  // give up its request.
  monitoring_active_ = true;
  console::print("🔄 Monitorowanie sklepu uruchomione (co {}s)",
                 std::chrono::duration_cast<std::chrono::seconds>(options_.store_check_interval).count());
  monitor_.start(
      options_.store_check_interval,
      [this] { _check_new_store_games([this] { return monitoring_active_.load(); }); }, 0ms);
}

// The known ids are kept, so games published during a pause are reported as new by the first
// successful check after a restart.
void GameManager::stop_monitoring() {
  monitoring_active_ = false;
  monitor_.stop();
  console::print("🛑 Monitorowanie sklepu zatrzymane");
}

void GameManager::restart_monitoring() {
  // The flag drops first so that a check still asking the server gives up at once.
  monitoring_active_ = false;
  monitor_.stop();
  start_monitor();
  console::print("🔄 Monitorowanie sklepu zrestartowane");
}

GameManager::MonitoringStatus GameManager::get_monitoring_status() const {
  // One lock covers the three sizes, so they belong to the same moment. The interval is cut to
  // whole seconds: 1500 ms reads as 1.
  std::lock_guard lock(monitor_lock_);
  return {monitoring_active_.load(), known_game_ids_.size(), new_games_notified_.size(),
          store_games_cache_.size(),
          std::chrono::duration_cast<std::chrono::seconds>(options_.store_check_interval).count()};
}

std::vector<GameRecord> GameManager::_fetch_store_games(const std::function<bool()>& keep_going) {
  const auto cached = [this] {
    std::lock_guard lock(monitor_lock_);
    return store_games_cache_;
  };
  {
    std::lock_guard lock(monitor_lock_);
    // The zero time means that nothing has been fetched yet. After a failure the time stays
    // unchanged, so the old list is returned but does not count as newly fetched.
    if (store_games_last_fetch_ != std::chrono::system_clock::time_point{} &&
        options_.clock->now() - store_games_last_fetch_ < CACHE_TTL)
      return store_games_cache_;
  }

  net::Request request =
      net::Request::get(options_.api_url + "/games").with_timeouts(CONNECT_TIMEOUT, READ_TIMEOUT);
  // Lets a stopped monitor end the request early; the result is then the cached list, which brings
  // no new ids.
  request.keep_going = keep_going;
  const net::Response response = http_.send(request);
  const auto body = json_answer(response, STORE_FETCH_TEXTS);
  if (!body) return cached();
  // As for the catalogue itself, a JSON answer that is not a list is malformed.
  if (!body->is_array()) {
    console::print("{}oczekiwano listy gier", STORE_FETCH_TEXTS.invalid_json);
    return cached();
  }
  std::vector<GameRecord> games;
  // Entries that are not objects are skipped without rejecting the rest of the list.
  for (const auto& game : *body)
    if (game.is_object()) games.emplace_back(game);

  std::lock_guard lock(monitor_lock_);
  store_games_cache_ = games;
  store_games_last_fetch_ = options_.clock->now();
  return games;
}

void GameManager::_check_new_store_games(const std::function<bool()>& keep_going) {
  try {
    const std::vector<GameRecord> games = _fetch_store_games(keep_going);
    // An empty result leaves the known ids alone; otherwise the next full answer would pass for a
    // first check and hide new games.
    if (games.empty()) return;

    std::set<std::string, std::less<>> current;
    for (const GameRecord& game : games)
      if (std::string id = game.id(); !id.empty()) current.insert(std::move(id));

    std::vector<GameRecord> appeared;
    bool first_check = false;
    {
      std::lock_guard lock(monitor_lock_);
      first_check = known_game_ids_.empty();
      if (first_check) {
        // Games present at start-up are never reported as new.
        new_games_notified_ = current;
      } else {
        for (const GameRecord& game : games) {
          const std::string id = game.id();
          // A game is new if the previous check did not have it and it was never reported. With a
          // and b known, a list of a, b, c reports c; if c vanishes and returns, the failed insert
          // keeps it quiet. The same insert drops a duplicate id within one list.
          if (!id.empty() && !known_game_ids_.contains(id) && new_games_notified_.insert(id).second)
            appeared.push_back(game);
        }
      }
      // Replaced rather than extended, so this set mirrors the latest catalogue while
      // new_games_notified_ remembers the earlier ones.
      known_game_ids_ = current;
    }
    if (first_check) {
      console::print("📚 Znanych gier: {}", current.size());
      return;
    }
    if (appeared.empty()) return;
    // Called after the lock is released, so the callback may ask for the monitoring status without
    // a deadlock. The games are already marked as reported, so a callback that throws does not get
    // them again.
    report_new_games(appeared);
    console::print("🆕 Nowe gry w sklepie: {}", joined_names(appeared, ""));
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd sprawdzania nowych gier: {}", e.what());
  }
}

void GameManager::report_new_games(const std::vector<GameRecord>& games) {
  console::print("🆕 Nowe gry: [{}]", joined_names(games, "'"));
  if (options_.on_new_games) options_.on_new_games(games);
}

}  // namespace zorvex
