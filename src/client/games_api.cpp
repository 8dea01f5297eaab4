/*
 * Holds the current catalogue as an immutable snapshot that is swapped whole under cache_lock_, so
 * readers copy a shared pointer and work without the lock. A fetch tries fresh memory, then a
 * server check, then the download with retries, and falls back to memory or the disk copy. A
 * generation number, raised with each swap, tells the disk writer whether the file is behind.
 * While a worker reads the disk copy, lookups and fetches block on load_changed_, so code on that
 * worker must not call them until loading_ is false. Shutdown stops the refresh loop, drains the
 * workers, saves, then closes the connection.
 */
#include "client/games_api.h"

#include "client/catalogue_disk_copy.h"
#include "client/shared_state.h"
#include "core/console.h"
#include "core/json_file.h"
#include "core/text.h"
#include "core/version.h"

#include <cmath>
#include <exception>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace zorvex {
namespace {

// How much the disk copy's reader at start gives way to the other threads.
constexpr int READER_NICENESS = 10;

using namespace std::chrono_literals;

net::ClientOptions catalogue_client_options() {
  net::ClientOptions options;
  options.default_headers = {
      {"User-Agent", std::string(USER_AGENT)},
      {"Accept", "application/json"},
      {"Accept-Language", "pl-PL,pl;q=0.9,en;q=0.8"},
      {"Connection", "keep-alive"},
  };
  options.accept_encoding = "gzip, deflate, br";
  options.max_connections = 20;
  options.connect_retries = 2;
  return options;
}

// Scales, rounds halves away from zero and scales back: 3.14159 with 2 decimals becomes 314.159,
// then 314, then 3.14.
double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// Why one catalogue attempt failed, as the console words it: the sign and the reason.
struct AttemptFailure {
  const char* sign;
  std::string reason;
};

// An HTTP status failure is worded from the number, since the server did answer; the other kinds
// carry the client's own error text. The caller prints sign and reason together but keeps the
// reason alone for the final message.
AttemptFailure describe(const net::Response& response) {
  switch (response.failure_kind()) {
    case net::FailureKind::ConnectTimeout:
    case net::FailureKind::ReadTimeout:
      return {"⚠️ ", "Timeout: " + response.error};
    case net::FailureKind::HttpStatus:
      return {"⚠️ ", fmt::format("Request error: HTTP {}", response.status)};
    default:
      return {"⚠️ ", "Request error: " + response.error};
  }
}

}  // namespace

// The parameter is moved into options_ first, so the later initialisers read options_ and not
// options. games_cache_ starts as an empty catalogue, which lets the other methods dereference it
// without a null check.
GamesAPI::GamesAPI(Options options)
    : options_(std::move(options)),
      cache_file_(options_.home / "games_cache.json"),
      http_(catalogue_client_options()),
      games_cache_(std::make_shared<const Catalogue>()) {
  // The disk copy comes before the refresh loop: loading_ is then already set when a tick runs,
  // and the tick's fetch waits for the copy instead of racing it.
  if (options_.load_disk_copy_in_background)
    load_disk_copy_in_background();
  else
    load_disk_cache();
  if (options_.start_auto_refresh)
    auto_refresh_.start(options_.auto_refresh_period, [this] { auto_refresh_tick(); });
  console::print("✅ GamesAPI zoptymalizowany (cache: {}s)", CACHE_TTL.count());
}

// The loop stops first because its tick spawns tasks into background_. Those tasks capture this,
// so they must end before the members are destroyed. Unsaved changes are written by shutdown(),
// not here.
GamesAPI::~GamesAPI() {
  auto_refresh_.stop();
  background_.wait();
}

double GamesAPI::now_seconds() const { return epoch_seconds(options_.clock->now()); }

CataloguePtr GamesAPI::snapshot() const {
  std::lock_guard lock(cache_lock_);
  return games_cache_;
}

// The caller must hold cache_lock_. The age limit is exclusive: at 899 s the catalogue is fresh,
// at 900 s it is not. An empty catalogue is never fresh, so the next fetch goes past memory.
bool GamesAPI::is_fresh_locked(double now) const {
  return !games_cache_->empty() &&
         now - cache_timestamp_ < std::chrono::duration<double>(CACHE_TTL).count();
}

void GamesAPI::adopt(CataloguePtr catalogue, double timestamp) {
  {
    std::lock_guard lock(cache_lock_);
    games_cache_ = catalogue;
    cache_timestamp_ = timestamp;
    ++generation_;
  }
  // Published after the lock is released, so code reached from here can call snapshot() without
  // blocking on a mutex this thread already holds.
  publish_games_data(std::move(catalogue));
}

std::pair<bool, nlohmann::ordered_json> GamesAPI::check_server_online(std::chrono::seconds timeout) {
  const double now = now_seconds();
  {
    std::lock_guard lock(status_mutex_);
    // Zero means no check has been made or force_reconnect() cleared it. A reused answer ignores
    // `timeout`, and an offline answer is reused just like an online one.
    if (last_server_check_ > 0 &&
        now - last_server_check_ < std::chrono::duration<double>(SERVER_CHECK_TTL).count())
      return cached_server_status_;
  }

  std::pair<bool, nlohmann::ordered_json> answer{false, nullptr};
  const auto health = http_.send(
      net::Request::get(options_.api_url + "/health").with_timeouts(CONNECT_TIMEOUT, timeout));
  if (health.answered() && health.status == 200) {
    // The status alone decides that the server is online; a body that is no JSON just leaves the
    // health data null.
    answer = {true, health.json().value_or(nullptr)};
  } else {
    // Some servers answer the catalogue while their health endpoint is down.
    const auto games = http_.send(
        net::Request::get(options_.api_url + "/games").with_timeouts(CONNECT_TIMEOUT, timeout));
    answer = {games.answered() && games.status == 200, nullptr};
  }

  {
    std::lock_guard lock(status_mutex_);
    cached_server_status_ = answer;
    // The time stamp is from before the requests: a check begun at second 100 that takes 5 s is
    // reused until second 130, not 135.
    last_server_check_ = now;
  }
  server_ready_ = answer.first;
  return answer;
}

// Clearing the time stamp makes the next check ask the server. The lock has to be released first,
// because check_server_online() takes the same mutex.
bool GamesAPI::force_reconnect() {
  {
    std::lock_guard lock(status_mutex_);
    last_server_check_ = 0;
    cached_server_status_ = {false, nullptr};
  }
  return check_server_online(5s).first;
}

void GamesAPI::load_disk_copy_in_background() {
  {
    std::lock_guard lock(load_mutex_);
    // Set on the calling thread, before the worker exists, so a reader that arrives before the
    // worker has started still waits.
    loading_ = true;
  }
  background_.spawn([this] {
    // The reader gives way to the UI thread, which builds the window meanwhile; failing that,
    // it reads at the usual priority.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), READER_NICENESS);
    // The first screenful goes to the views at once; what GamesAPI itself answers waits for
    // the whole copy.
    const FirstRecords first{.count = FIRST_SCREENFUL, .take = [this](CataloguePtr games) {
      // The games are published before the flag is raised, so a start woken by the flag finds them
      // there already.
      publish_games_data(std::move(games));
      std::lock_guard lock(load_mutex_);
      first_screenful_published_ = true;
      load_changed_.notify_all();
    }};
    const bool loaded = load_disk_cache(first);
    // A first screenful that was shown stays only if the whole copy made it; withdrawn before
    // the read counts as over, so a view that asks after it never reads the withdrawn one.
    if (!loaded && first_screenful_published_) publish_games_data(snapshot());
    bool went_on_early = false;
    std::vector<std::function<void()>> after;
    {
      std::lock_guard lock(load_mutex_);
      // The flag drops in the same locked step that collects the early start and the callbacks. A
      // caller therefore either registers in time to be collected here or sees that the read is
      // over.
      loading_ = false;
      went_on_early = start_went_on_early_;
      after.swap(after_load_);
      load_changed_.notify_all();
    }
    if (went_on_early) {
      bool fresh = false;
      {
        std::lock_guard lock(cache_lock_);
        fresh = is_fresh_locked(now_seconds());
      }
      // Must come after loading_ is cleared, since fetch_games() waits for that. A copy can load
      // well and still be stale: the start judged the file's modification time, while this looks
      // at the time stamp stored inside.
      if (!loaded || !fresh) fetch_games();
    }
    // Run without load_mutex_, so a callback may use methods that wait for the disk copy. After an
    // early start with a stale copy they run once the server fetch has ended.
    for (const auto& fn : after) fn();
  });
}

void GamesAPI::wait_for_disk_copy() const {
  std::unique_lock lock(load_mutex_);
  load_changed_.wait(lock, [this] { return !loading_; });
}

CataloguePtr GamesAPI::loaded_snapshot() const {
  wait_for_disk_copy();
  return snapshot();
}

bool GamesAPI::when_disk_copy_adopted(std::function<void()> fn) {
  std::lock_guard lock(load_mutex_);
  if (!loading_) return false;
  after_load_.push_back(std::move(fn));
  return true;
}

void GamesAPI::fetch_games_for_start() {
  {
    std::unique_lock lock(load_mutex_);
    load_changed_.wait(lock, [this] { return !loading_ || first_screenful_published_; });
    if (loading_) {
      std::error_code error;
      const auto modified = std::filesystem::last_write_time(cache_file_, error);
      // The stored time stamp is not known until the whole copy is read, so the file's age stands
      // in for it. A file written 600 s ago lets the start go on; one written 1200 s ago, or one
      // whose time cannot be read, leads to fetch_games().
      const bool young =
          !error && options_.clock->now() - std::chrono::file_clock::to_sys(modified) < CACHE_TTL;
      if (young) {
        // Set while load_mutex_ is held and loading_ is true, so the worker is certain to see it
        // when it finishes.
        start_went_on_early_ = true;
        return;
      }
    }
  }
  fetch_games();
}

// Forcing skips the memory check but not the server check, whose answer may be up to 30 s old; a
// recent offline answer therefore sends a forced refresh to the fallback too.
CataloguePtr GamesAPI::fetch_games(bool force_refresh) {
  wait_for_disk_copy();
  if (!force_refresh) {
    CataloguePtr fresh;
    {
      std::lock_guard lock(cache_lock_);
      if (is_fresh_locked(now_seconds())) fresh = games_cache_;
    }
    if (fresh) {
      publish_games_data(fresh);
      return fresh;
    }
  }
  if (!check_server_online(5s).first) return fallback();
  return fetch_with_retry();
}

CataloguePtr GamesAPI::fetch_with_retry() {
  std::string last_error;
  for (int attempt = 1; attempt <= MAX_RETRIES; ++attempt) {
    if (attempt > 1) {
      // No wait before attempt 1, then 2^0 = 1 s before attempt 2 and 2^1 = 2 s before attempt 3.
      const int seconds = static_cast<int>(std::pow(RETRY_BACKOFF, attempt - 2));
      console::print("⏳ Czekam {}s przed ponowną próbą...", seconds);
      options_.clock->sleep_for(std::chrono::seconds(seconds));
    }
    console::print("🌐 Pobieranie gier (próba {}/{})...", attempt, MAX_RETRIES);
    try {
      const auto response = http_.send(
          net::Request::get(options_.api_url + "/games").with_timeouts(CONNECT_TIMEOUT, options_.read_timeout));
      if (!response.ok()) {
        const AttemptFailure failure = describe(response);
        console::line(failure.sign + failure.reason);
        last_error = failure.reason;
        continue;
      }
      // An answer that is no list of games is malformed like one that is no JSON: taking it as
      // an empty catalogue would wipe the store and its disk copy.
      const auto body = response.json();
      if (!body || !body->is_array()) {
        last_error = response.body_too_large ? "Request error: odpowiedź jest za duża"
                     : body                   ? "Request error: odpowiedź nie jest listą gier"
                                              : "Request error: nieprawidłowy JSON w odpowiedzi";
        console::line("⚠️ " + last_error);
        continue;
      }
      auto catalogue = std::make_shared<Catalogue>();
      for (const auto& entry : *body) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        // Records are found by the text of their id, so an entry without a usable one is left out.
        // A numeric 0 is kept. A repeated id replaces the earlier record, so the count below is of
        // distinct ids.
        if (id == entry.end() || id->is_null() || (id->is_string() && id->get_ref<const std::string&>().empty()))
          continue;
        catalogue->put(std::make_shared<const GameRecord>(GameRecord::normalised(entry)));
      }
      // Counted now because the move in the next statement empties the pointer.
      const std::size_t count = catalogue->size();
      adopt(std::move(catalogue), now_seconds());
      save_disk_cache_in_background();
      {
        std::lock_guard lock(status_mutex_);
        last_update_ = options_.clock->now();
      }
      server_ready_ = true;
      console::print("✅ Pobrano {} gier", count);
      return snapshot();
    } catch (const std::exception& e) {
      last_error = std::string("Unexpected error: ") + e.what();
      console::line("❌ " + last_error);
    }
  }
  console::print("❌ Nie udało się pobrać gier: {}", last_error);
  return fallback();
}

// Memory wins even when stale, and the disk is tried just when memory is empty. The result may be
// an empty catalogue but is never null.
CataloguePtr GamesAPI::fallback() {
  if (CataloguePtr current = snapshot(); !current->empty()) {
    console::line("📁 Używam cache (serwer offline)");
    publish_games_data(current);
    return current;
  }
  if (load_disk_cache()) return snapshot();
  return std::make_shared<const Catalogue>();
}

// False means the catalogue in memory was left as it was. The 24 h limit uses the file's
// modification time, freshness the stored time stamp: a copy from two hours ago is adopted and
// shown, yet the next fetch_games() still asks the server.
bool GamesAPI::load_disk_cache(const FirstRecords& first) {
  std::error_code ec;
  if (!std::filesystem::exists(cache_file_, ec)) return false;
  try {
    const auto modified = std::filesystem::last_write_time(cache_file_);
    const auto modified_system = std::chrono::file_clock::to_sys(modified);
    if (options_.clock->now() - modified_system > DISK_COPY_MAX_AGE) {
      console::line("📁 Cache starszy niż 24h - pomijam");
      return false;
    }
    auto copy = read_catalogue_disk_copy(cache_file_, first);
    if (!copy) return false;
    CataloguePtr catalogue = std::move(copy->games);
    const std::size_t count = catalogue->size();
    {
      // Does the work of adopt() by hand, because saved_generation_ must move in the same locked
      // step; otherwise a save could see the catalogue as changed and write the same file again.
      std::lock_guard lock(cache_lock_);
      games_cache_ = catalogue;
      cache_timestamp_ = copy->timestamp;
      saved_generation_ = ++generation_;  // what is on disk is this very catalogue
    }
    publish_games_data(std::move(catalogue));
    console::print("✅ Załadowano {} gier z dysku", count);
    return true;
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd ładowania cache: {}", e.what());
    return false;
  }
}

void GamesAPI::save_disk_cache_in_background() {
  {
    std::lock_guard lock(cache_lock_);
    if (saved_generation_ == generation_) return;
  }
  background_.spawn([this] { save_disk_cache(); });
}

void GamesAPI::save_disk_cache() {
  CataloguePtr catalogue;
  double timestamp = 0;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(cache_lock_);
    // Checked again because another save may have caught up since this task was spawned, and
    // shutdown() calls this directly.
    if (saved_generation_ == generation_) return;
    catalogue = games_cache_;  // immutable: written out without the lock
    timestamp = cache_timestamp_;
    generation = generation_;
  }
  const FileResult written =
      write_text_atomic(cache_file_, catalogue_disk_copy_text(*catalogue, timestamp));
  // A failed write leaves saved_generation_ behind, so a later save tries again.
  if (!written.ok) {
    console::print("⚠️ Błąd zapisu cache: {}", written.error);
    return;
  }
  std::lock_guard lock(cache_lock_);
  // Marks the generation that was written, not the current one: if 5 was written while 6 was
  // adopted, 5 differs from 6 and the next save still runs. The comparison keeps the mark from
  // going backwards.
  if (saved_generation_ < generation) saved_generation_ = generation;
}

void GamesAPI::auto_refresh_tick() {
  try {
    double timestamp = 0;
    {
      std::lock_guard lock(cache_lock_);
      timestamp = cache_timestamp_;
    }
    // The fetch is forced because refresh_age may be set below CACHE_TTL, where an ordinary fetch
    // would just return memory. It runs as a task so the loop does not sit through the retries. A
    // failed fetch leaves the time stamp old, so the next tick tries again.
    if (now_seconds() - timestamp > std::chrono::duration<double>(options_.refresh_age).count())
      background_.spawn([this] { fetch_games(true); });
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd auto-odświeżania: {}", e.what());
  }
}

GamePtr GamesAPI::get_game(std::string_view game_id) const {
  return loaded_snapshot()->find(game_id);
}

std::vector<GamePtr> GamesAPI::get_all_games(bool force_refresh) {
  if (force_refresh) fetch_games(true);
  return loaded_snapshot()->games();
}

// The whole genre must match apart from case: "RPG" finds "rpg" but not "action rpg".
std::vector<GamePtr> GamesAPI::get_games_by_genre(std::string_view genre) const {
  const std::string wanted = utf8_lower(genre);
  std::vector<GamePtr> found;
  for (const auto& game : *loaded_snapshot())
    if (utf8_lower(game->genre()) == wanted) found.push_back(game);
  return found;
}

std::vector<GamePtr> GamesAPI::search_games(std::string_view query) const {
  // Held in a variable so the catalogue lives through the loop even if another is adopted
  // meanwhile.
  const CataloguePtr games = loaded_snapshot();
  // Trimmed first, so a query of blanks counts as empty and returns the whole catalogue; " WITCH "
  // searches for "witch".
  const std::string needle = utf8_lower(trim(query));
  if (needle.empty()) return games->games();
  std::vector<GamePtr> found;
  for (const auto& game : *games)
    if (utf8_lower(game->name()).find(needle) != std::string::npos ||
        utf8_lower(game->developer()).find(needle) != std::string::npos)
      found.push_back(game);
  return found;
}

std::size_t GamesAPI::get_game_count() const { return loaded_snapshot()->size(); }

double GamesAPI::get_total_size_mb() const {
  double total = 0;
  for (const auto& game : *loaded_snapshot()) total += game->size_mb();
  // Rounded once, on the sum, so rounding errors do not add up. A size that cannot be read as a
  // number counts as 0.
  return round_to(total, 2);
}

void GamesAPI::clear_cache() {
  wait_for_disk_copy();
  auto empty = std::make_shared<const Catalogue>();
  // Time stamp 0 makes the catalogue as old as can be, so the next refresh tick fetches again.
  adopt(empty, 0);
  std::error_code ec;
  std::filesystem::remove(cache_file_, ec);
  // Removing a file that does not exist sets no error, so that case is reported as cleared too.
  if (ec)
    console::print("⚠️ Błąd usuwania pliku cache: {}", ec.message());
  else
    console::line("🗑️ Cache wyczyszczony");
}

void GamesAPI::refresh_cache() { fetch_games(true); }

GamesAPI::CacheStats GamesAPI::get_cache_stats() const {
  wait_for_disk_copy();
  CacheStats stats;
  {
    std::lock_guard lock(cache_lock_);
    // One reading of the clock under one lock, so the age and the freshness describe the same
    // catalogue at the same moment.
    const double now = now_seconds();
    stats.games_count = games_cache_->size();
    stats.cache_age = round_to(now - cache_timestamp_, 1);
    stats.is_fresh = is_fresh_locked(now);
  }
  std::error_code ec;
  stats.file_exists = std::filesystem::exists(cache_file_, ec);
  if (stats.file_exists) {
    const auto bytes = std::filesystem::file_size(cache_file_, ec);
    // The file may vanish after the check above; the size then stays 0. Otherwise 1536 bytes give
    // 1.5.
    if (!ec) stats.file_size = round_to(static_cast<double>(bytes) / 1024.0, 2);
  }
  return stats;
}

// The save follows the wait because a running fetch may still adopt a catalogue, and the
// connection closes last because those tasks use it.
void GamesAPI::shutdown() {
  auto_refresh_.stop();
  background_.wait();
  save_disk_cache();
  http_.close();
  console::line("🛑 GamesAPI zamknięty");
}

// Empty until a server fetch succeeds; loading the disk copy does not set it.
std::optional<SystemTime> GamesAPI::last_update() const {
  std::lock_guard lock(status_mutex_);
  return last_update_;
}

}  // namespace zorvex
