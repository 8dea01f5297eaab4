/*
 * Queues game downloads and carries each through transfer, checksum, extraction and registration
 * on a worker. download_game queues a job, a periodic pass moves it to the active map and spawns
 * run_job, and work takes it through the steps, reporting through the job's callbacks. A pause or
 * cancel raises a flag that the worker polls and takes the job out of the map at once, while its
 * id stays in winding_down_ until that worker ends. Where several locks are held, they are taken
 * in the order paused_file_lock_, lock_, queue_lock_; another order could deadlock.
 */
#include "install/download_manager.h"

#include "core/callbacks.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "core/json_file.h"
#include "core/folder_size.h"
#include "core/os_error.h"
#include "core/stack_trace.h"
#include "core/text.h"
#include "core/time_text.h"
#include "core/version.h"
#include "install/archive_checksum.h"
#include "install/disk_error.h"
#include "install/game_id.h"
#include "install/rejected_archive.h"
#include "net/url.h"
#include "storage/database.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace zorvex {
namespace {

// Rounds to two decimals: 12.346 becomes 1234.6, then 1235, then 12.35.
double round2(double value) { return std::round(value * 100) / 100; }

// Whether `url` begins with "`scheme`://", in any case.
bool has_scheme(std::string_view url, std::string_view scheme) {
  const std::string prefix = std::string(scheme) + "://";
  return utf8_lower(url.substr(0, prefix.size())) == prefix;
}

std::string game_name(const GameRecord& game) { return game.text("name", "Unknown"); }

net::ClientOptions pool_options() {
  net::ClientOptions options;
  options.default_headers = {
      {"User-Agent", std::string(USER_AGENT)}, {"Accept", "*/*"}, {"Connection", "keep-alive"}};
  options.accept_encoding = "gzip, deflate";
  options.max_connections = DownloadManager::POOL_CONNECTIONS;
  // Repeated attempts belong to ArchiveTransfer, which spaces them with growing waits; retries
  // here would multiply them.
  options.connect_retries = 0;
  return options;
}

// The text at `object`[key], or "" when there is none.
std::string text_member(const nlohmann::ordered_json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// options.clock must be set, since it is dereferenced while the members are built. A registry that
// cannot be repaired is only printed, and the manager starts all the same.
DownloadManager::DownloadManager(Options options)
    : options_(std::move(options)),
      clock_(*options_.clock),
      client_(pool_options()),
      registry_(options_.paths.home / SYS_BIC_FILE),
      speed_limit_(clock_) {
  if (const FileResult repaired = registry_.repair(clock_.now()); !repaired.ok)
    console::print("❌ Błąd zapisu SYS-BIC: {}", repaired.error);
  if (!options_.free_space) options_.free_space = free_bytes;
  set_speed_limit_mb(options_.speed_limit_mb);
  load_paused();
  // Started last, so that a pass finds the free-space query, the speed limit and the paused list
  // already in place.
  processor_.start(options_.processor_period, [this] { process_queue(); });
}

DownloadManager::~DownloadManager() {
  // The flag goes up first so that running transfers see should_stop and end; then the processor
  // stops, so no new worker appears; only then are the workers waited for, as they use this
  // object's members. No job is cancelled here, so partial archives stay for a later resume.
  closing_ = true;
  processor_.stop();
  workers_.wait();
}

// True means only that the job is queued; a later pass of process_queue starts it. A refusal
// returns the user's text and leaves the queue and the paused list as they were.
std::pair<bool, std::string> DownloadManager::download_game(GamePtr game, ProgressCallback progress,
                                                            CompletionCallback completion,
                                                            WidgetCloser widget) {
  if (!game) return {false, std::string(INVALID_GAME_ID_TEXT)};
  const std::string id = game->id();
  // Held until save_paused has written, so that two callers write the file in the same order as
  // they changed the list.
  std::lock_guard file_lock(paused_file_lock_);
  bool resumed = false;
  {
    std::lock_guard lock(lock_);
    if (active_downloads_.contains(id)) return {false, "Gra jest już pobierana"};
    std::lock_guard queue_lock(queue_lock_);
    if (is_queued_locked(id)) return {false, "Gra jest już w kolejce"};

    // Read before forget_paused_locked, which erases the remembered size along with the paused
    // entry.
    const auto kept_size = paused_sizes_.find(id);
    const std::int64_t known_size = kept_size != paused_sizes_.end() ? kept_size->second : 0;
    resumed = forget_paused_locked(id);
    auto job = std::make_shared<DownloadJob>();
    job->game = std::move(game);
    // A resumed job keeps the size it had learned until its transfer asks the server again, so
    // that a pause before then keeps it too.
    job->progress.total_size = known_size;
    job->callbacks = {std::move(progress), std::move(completion), std::move(widget)};
    download_queue_.push_back(job);
    console::print("{} {} (pozycja: {})", resumed ? "▶ Wznowiono pobieranie:" : "📥 Dodano do kolejki:",
                   game_name(*job->game), download_queue_.size());
  }
  // After the block, because save_paused takes lock_ itself.
  if (resumed) save_paused();
  return {true, "Dodano do kolejki"};
}

// A running job is flagged and leaves the active map, a queued one just leaves the queue; both end
// up in paused_ and in its file. Returns false, with nothing changed, when the game is in neither
// place.
bool DownloadManager::pause_download(const std::string& game_id) {
  std::lock_guard file_lock(paused_file_lock_);
  GamePtr game;
  {
    std::lock_guard lock(lock_);
    JobPtr job;
    if (const auto it = active_downloads_.find(game_id); it != active_downloads_.end()) {
      // The copied pointer keeps the job alive once stop_running_locked has erased the map entry;
      // its game and size are still read below.
      job = it->second;
      // Raised under the same lock_ that run_job holds when it reads the flag at its end, so the
      // winding-down mark set next is sure to be cleared.
      job->paused = true;
      stop_running_locked(it);
    } else {
      std::lock_guard queue_lock(queue_lock_);
      const auto queued =
          std::find_if(download_queue_.begin(), download_queue_.end(),
                       [&](const JobPtr& waiting) { return waiting->game->id() == game_id; });
      if (queued == download_queue_.end()) return false;
      job = *queued;
      download_queue_.erase(queued);
    }
    game = job->game;
    // An unknown size is not stored: 0 would say nothing when the download resumes.
    if (job->progress.total_size > 0) paused_sizes_[game_id] = job->progress.total_size;
    paused_.push_back(game);
  }
  save_paused();
  console::print("⏸ Wstrzymano pobieranie: {}", game_name(*game));
  return true;
}

bool DownloadManager::is_paused(const std::string& game_id) const {
  std::lock_guard lock(lock_);
  return is_paused_locked(game_id);
}

// The caller holds lock_.
bool DownloadManager::is_paused_locked(const std::string& game_id) const {
  return std::any_of(paused_.begin(), paused_.end(),
                     [&](const GamePtr& game) { return game->id() == game_id; });
}

std::vector<GamePtr> DownloadManager::paused_downloads() const {
  std::lock_guard lock(lock_);
  return paused_;
}

// Joins two sources: the total comes from the remembered size, the bytes from the archive on disk.
// With 1000 remembered and a 400-byte file, it gives downloaded and resume_pos 400 of 1000.
// Returns nothing for a game that is not paused.
std::optional<DownloadProgress> DownloadManager::paused_progress(const std::string& game_id) const {
  DownloadProgress progress;
  {
    std::lock_guard lock(lock_);
    if (!is_paused_locked(game_id)) return std::nullopt;
    if (const auto size = paused_sizes_.find(game_id); size != paused_sizes_.end())
      progress.total_size = size->second;
  }
  std::error_code missing;
  const auto kept =
      std::filesystem::file_size(options_.paths.downloads_dir / (game_id + ".zip"), missing);
  // On an error file_size returns the largest value of its type, so the error code must be checked
  // before the number is used; a missing archive counts as 0 bytes.
  progress.downloaded = missing ? 0 : static_cast<std::int64_t>(kept);
  progress.resume_pos = progress.downloaded;
  return progress;
}

void DownloadManager::set_speed_limit_mb(double mb_per_second) {
  // Zero, negative, infinite and NaN input all become a rate of 0.
  const double rate = std::isfinite(mb_per_second) && mb_per_second > 0 ? mb_per_second : 0;
  speed_limit_.set_bytes_per_second(rate * BYTES_PER_MB);
}

double DownloadManager::speed_limit_mb() const {
  return speed_limit_.bytes_per_second() / BYTES_PER_MB;
}

// The caller holds lock_ and has already set the job's cancelled or paused flag, without which
// run_job would not clear the mark. Emptying the callbacks silences the worker, and the mark keeps
// process_queue from starting a second job that would write the same archive. The erase comes last
// because it invalidates the iterator the other lines read.
void DownloadManager::stop_running_locked(std::map<std::string, JobPtr>::iterator running) {
  running->second->callbacks = {};
  winding_down_.insert(running->first);
  active_downloads_.erase(running);
}

// The caller holds lock_, and calls save_paused afterwards when this returns true, since only the
// lists in memory change here.
bool DownloadManager::forget_paused_locked(const std::string& game_id) {
  paused_sizes_.erase(game_id);
  return std::erase_if(paused_, [&](const GamePtr& game) { return game->id() == game_id; }) > 0;
}

// A missing file is normal and passes silently; an unreadable one is reported and leaves the
// paused list empty. Single bad records are skipped without losing the rest.
void DownloadManager::load_paused() {
  const std::filesystem::path file = options_.paths.home / PAUSED_FILE;
  const JsonRead read = read_json_file(file);
  if (read.missing) return;
  // An unreadable file or a root that is not an object yields end(), so the one test below covers
  // those cases and a missing "paused" key alike.
  const auto list = read.ok && read.value.is_object() ? read.value.find("paused") : read.value.end();
  if (!read.ok || list == read.value.end() || !list->is_array()) {
    console::print("⚠️ Nieczytelny plik {} - wstrzymane pobierania pominięte", file.string());
    return;
  }
  // Sizes are a later addition to the file: one without them, or with a bad one, still loads.
  std::map<std::string, std::int64_t> sizes;
  const auto listed = read.value.find("sizes");
  if (listed != read.value.end() && listed->is_object())
    for (const auto& [id, size] : listed->items())
      if (size.is_number_integer() && size.get<std::int64_t>() > 0)
        sizes[id] = size.get<std::int64_t>();
  std::vector<std::string> names;
  for (const auto& record : *list) {
    if (!record.is_object()) continue;
    auto game = std::make_shared<const GameRecord>(record);
    // The id later names the archive file, hence the check. Of two records with one id the first
    // is kept. is_paused takes lock_ itself, so the guard comes only after it.
    if (!is_plain_file_name(game->id()) || is_paused(game->id())) continue;
    names.push_back(game_name(*game));
    std::lock_guard lock(lock_);
    if (const auto size = sizes.find(game->id()); size != sizes.end())
      paused_sizes_[game->id()] = size->second;
    paused_.push_back(std::move(game));
  }
  if (!names.empty()) console::print("⏸ Wstrzymane pobierania: {}", fmt::join(names, ", "));
}

// Holding paused_file_lock_, not lock_.
void DownloadManager::save_paused() {
  // Both lists are copied under lock_ and written after it is released, so a slow disk does not
  // hold up progress updates or status calls. A failed write is printed and the lists in memory
  // stay as they are.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  nlohmann::ordered_json sizes = nlohmann::ordered_json::object();
  {
    std::lock_guard lock(lock_);
    for (const GamePtr& game : paused_) list.push_back(game->to_json());
    for (const auto& [id, size] : paused_sizes_) sizes[id] = size;
  }
  const FileResult saved = write_json_atomic(
      options_.paths.home / PAUSED_FILE, {{"paused", std::move(list)}, {"sizes", std::move(sizes)}});
  if (!saved.ok) console::print("❌ Błąd zapisu wstrzymanych pobierań: {}", saved.error);
}

// One pass starts at most one job, so several queued games start over several passes.
void DownloadManager::process_queue() {
  try {
    std::lock_guard lock(lock_);
    // Stopped workers have already left this map, so one that is still winding down does not take
    // up a place.
    if (active_downloads_.size() >= MAX_CONCURRENT) return;
    JobPtr next;
    {
      std::lock_guard queue_lock(queue_lock_);
      // A game whose stopped worker still winds down waits for the next pass.
      const auto ready = std::find_if(
          download_queue_.begin(), download_queue_.end(),
          [this](const JobPtr& job) { return !winding_down_.contains(job->game->id()); });
      if (ready == download_queue_.end()) return;
      // Moved out before the erase, which destroys the queue's slot. With A winding down and B
      // behind it, B is taken and A keeps its place at the head.
      next = std::move(*ready);
      download_queue_.erase(ready);
    }
    // Taken from the queue and made running under one hold of the lock, so that download_game
    // never finds the game in neither place.
    start_job_locked(std::move(next));
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd procesora kolejki: {}", e.what());
    // The guard lives inside the try, so lock_ is already released and this pause blocks no other
    // caller.
    processor_.wait(PROCESSOR_ERROR_PAUSE);
  }
}

void DownloadManager::start_job_locked(JobPtr job) {
  // Starts the clock and the byte counts afresh but carries over the size remembered from a pause.
  // on_start fills in the real values once the transfer knows them.
  job->progress = DownloadProgress{epoch_seconds(clock_.now()), 0, job->progress.total_size, 0};
  const std::string id = job->game->id();
  active_downloads_[id] = job;
  try {
    // The worker holds its own pointer to the job, which therefore outlives its removal from the
    // map by a pause or cancel.
    workers_.spawn([this, job] { run_job(job); });
  } catch (...) {
    // No thread for it now: back to the head of the queue for the next pass.
    active_downloads_.erase(id);
    std::lock_guard queue_lock(queue_lock_);
    download_queue_.push_front(std::move(job));
    // Goes on to the handler in process_queue, which prints it and waits before the next pass.
    throw;
  }
}

// Runs on the worker. Exceptions derived from std::exception end here as a failed download, and
// the bookkeeping after them runs either way.
void DownloadManager::run_job(const JobPtr& job) {
  try {
    work(*job);
  } catch (const DatabaseError& e) {
    // The particular types are caught before std::exception, which would also match
    // filesystem_error. The user gets the readable text, the console also gets what().
    fail_unexpectedly(*job, "Błąd bazy danych: " + database_problem_text(e), e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    fail_unexpectedly(*job, os_error_text(e.code().value()), e.what());
  } catch (const std::exception& e) {
    fail_unexpectedly(*job, e.what());
  }
  // Taken only after work has returned, since report, complete and the transfer hooks lock it
  // themselves.
  std::lock_guard lock(lock_);
  const std::string& id = job->game->id();
  const auto it = active_downloads_.find(id);
  // Erased only if the entry still holds this very job; a pause or cancel has already taken it
  // out.
  if (it != active_downloads_.end() && it->second == job) active_downloads_.erase(it);
  // From here process_queue may start a waiting job of the same game.
  if (job->cancelled || job->paused) winding_down_.erase(id);
  // A cancel deletes the archive at once, but a transfer that was still connecting can create
  // it afresh just after: the cancelled job's end deletes it again, unless a new job of the game
  // (which writes the same file) has started since.
  if (job->cancelled && !active_downloads_.contains(id) && is_plain_file_name(id))
    remove_archive(id);
}

// Callers check the id first, as it becomes part of the path. The rejected mark goes with the
// file, so that it does not linger for a later archive of the same name.
void DownloadManager::remove_archive(const std::string& game_id) const {
  const auto archive = options_.paths.downloads_dir / (game_id + ".zip");
  std::error_code ignored;
  std::filesystem::remove(archive, ignored);
  clear_rejected_mark(archive);
}

// Runs the steps in order. A failure ends through complete or fail_unexpectedly, while a stop
// returns without a word, because whoever paused or cancelled already knows.
void DownloadManager::work(DownloadJob& job) {
  const GameRecord& game = *job.game;
  const std::string id = game.id();
  if (!is_plain_file_name(id)) return complete(job, false, std::string(INVALID_GAME_ID_TEXT));

  const std::string url = _resolve_url(game);
  if (url.empty()) return complete(job, false, "Brak URL do pobrania");
  // With the server on HTTPS, an archive over plain HTTP could be swapped on the way; a
  // deployment that is HTTP throughout keeps it.
  if (has_scheme(options_.api_url, "https") && has_scheme(url, "http"))
    return complete(job, false, std::string(INSECURE_DOWNLOAD_TEXT));

  const std::filesystem::path folder = options_.paths.games_dir / id;
  const std::filesystem::path archive = options_.paths.downloads_dir / (id + ".zip");
  for (const auto& needed : {folder, options_.paths.downloads_dir}) {
    std::error_code ec;
    std::filesystem::create_directories(needed, ec);
    if (ec)
      return fail_unexpectedly(job, fmt::format("Nie można utworzyć folderu {}: {}",
                                                needed.string(), os_error_text(ec.value())));
  }

  // Must come before the transfer, which would otherwise resume from the bytes of the rejected
  // file.
  if (discard_if_rejected(archive))
    console::line("🔄 Poprzednie archiwum było uszkodzone - pobieram od nowa");
  const TransferOutcome transfer = _download_with_resume(job, url, archive);
  switch (transfer.end) {
    case TransferEnd::Complete:
      break;
    case TransferEnd::Stopped:
      return;
    case TransferEnd::Failed:
      return complete(job, false, transfer.error);
    case TransferEnd::WriteFailed:
      return fail_unexpectedly(job, transfer.error);
  }

  if (should_stop(job)) return;
  if (!_verify_checksum(archive, game)) {
    // The file is marked rather than deleted; the next download of this game discards it and
    // starts from nothing.
    mark_archive_rejected(archive);
    return complete(job, false, "Błąd weryfikacji pliku");
  }

  report(job, 95, "Rozpakowywanie...");
  const ExtractResult extracted = _extract_with_progress(job, archive, folder);
  if (extracted.cancelled) return;
  if (!extracted.ok) {
    // Only a damaged archive is marked. After any other extraction failure the downloaded file
    // stays usable for the next try.
    if (extracted.damaged_archive) mark_archive_rejected(archive);
    return complete(job, false, extracted.error);
  }

  // The archive goes only after a successful extraction; until then it spares a retry the
  // download.
  std::error_code ignored;
  std::filesystem::remove(archive, ignored);
  clear_rejected_mark(archive);
  // A cancel now means the dialog is about to remove the folder: do not record it as installed.
  if (should_stop(job)) return;
  _save_installation(game, folder);

  // On success the message carries the install folder instead of a text for the user.
  complete(job, true, folder.string());
  WidgetCloser widget;
  {
    std::lock_guard lock(lock_);
    // Copied under the lock because a pause or cancel may empty the callbacks from another thread;
    // then there is no window left to close.
    widget = job.callbacks.widget;
  }
  if (widget) ui::post(std::move(widget), WIDGET_CLOSE_DELAY_MS);
}

// library_text goes to the console only; the completion callback receives error alone. A job that
// was stopped meanwhile is still printed, but complete keeps silent about it.
void DownloadManager::fail_unexpectedly(DownloadJob& job, const std::string& error,
                                        const std::string& library_text) {
  console::print("❌ Błąd pobierania {}: {}{}", game_name(*job.game), error,
                 library_text.empty() ? "" : " (" + library_text + ")");
  console::print_stack_trace();
  complete(job, false, error);
}

// Tries the record's own fields in the order listed, then its attachment, and asks the server only
// when all are empty. With downloadUrl "" and fileUrl set, fileUrl is used and no request is sent.
// An empty result means that no address was found.
std::string DownloadManager::_resolve_url(const GameRecord& game) {
  for (const char* field : {"downloadUrl", "download_url", "fileUrl"})
    if (std::string url = game.text(field); !url.empty()) return url;
  if (const auto attachment = game.field("discordAttachment"))
    if (std::string url = text_member(*attachment, "url"); !url.empty()) return url;

  net::Request request =
      net::Request::get(net::url_with_segments(options_.api_url, {"games", game.id(), "download"}));
  request.with_timeouts(API_TIMEOUT, API_TIMEOUT).with_headers(auth_headers());
  const net::Response response = client_.send(request);
  if (!response.answered() || response.status != 200) return {};
  // A body that is not JSON becomes null, for which text_member returns an empty string.
  const auto body = response.json().value_or(nullptr);
  if (std::string url = text_member(body, "url"); !url.empty()) return url;
  return text_member(body, "downloadUrl");
}

TransferOutcome DownloadManager::_download_with_resume(DownloadJob& job, const std::string& url,
                                                       const std::filesystem::path& archive) {
  TransferSettings settings;
  settings.block_size = CHUNK_SIZE;
  settings.max_retries = MAX_RETRIES;
  settings.retry_backoff = RETRY_BACKOFF;
  settings.connect_timeout = REQUEST_TIMEOUT.first;
  settings.read_timeout = REQUEST_TIMEOUT.second;
  settings.progress_interval = options_.progress_interval;

  TransferHooks hooks;
  // The hooks refer to the job directly; that holds because the transfer ends within this call,
  // while run_job still keeps the job.
  hooks.should_stop = [this, &job] { return should_stop(job); };
  hooks.on_start = [this, &job](std::int64_t total, std::int64_t resume_pos) {
    std::lock_guard lock(lock_);
    job.progress.total_size = total;
    job.progress.resume_pos = resume_pos;
    // A resumed transfer counts from what is on disk: with 400 of 1000 bytes present, the status
    // reads 400 at once, not 0.
    job.progress.downloaded = resume_pos;
  };
  hooks.on_written = [this, &job](std::int64_t downloaded) {
    std::lock_guard lock(lock_);
    job.progress.downloaded = downloaded;
  };
  hooks.on_progress = [this, &job](const ProgressReport& r) { report(job, r.progress, r.status); };
  hooks.on_received = [this, &job](std::size_t bytes) {
    // All running transfers draw on this one limiter, so the rate is shared between them. The stop
    // check lets a paused or cancelled job leave the wait early.
    speed_limit_.take(bytes, [this, &job] { return should_stop(job); });
  };
  hooks.free_space = options_.free_space;

  ArchiveTransfer transfer(client_, clock_, settings, std::move(hooks));
  return transfer.download_with_resume(url, archive, game_name(*job.game));
}

bool DownloadManager::_verify_checksum(const std::filesystem::path& archive,
                                       const GameRecord& game) {
  return verify_checksum(archive, game);
}

ExtractResult DownloadManager::_extract_with_progress(DownloadJob& job,
                                                      const std::filesystem::path& archive,
                                                      const std::filesystem::path& folder) {
  ArchiveExtractor extractor(
      {[this, &job] { return should_stop(job); },
       [this, &job](const ProgressReport& r) { report(job, r.progress, r.status); },
       options_.free_space});
  return extractor.extract(archive, folder);
}

// The database comes first: if it throws, the registry, the on_installed hook and the server are
// not told of the game. A registry failure is only printed, and the later steps still run.
void DownloadManager::_save_installation(const GameRecord& game,
                                         const std::filesystem::path& folder) {
  const std::string version = game.text("version", "1.0");
  const std::string name = game_name(game);
  Database(options_.paths.db_path).save_installed_game(game.id(), folder.string(), version);

  const double exact_mb = static_cast<double>(folder_size_bytes(folder)) / BYTES_PER_MIB;
  const double size_mb = round2(exact_mb);
  const std::string now = iso_local(clock_.now());
  const FileResult saved =
      registry_.record_game({game.id(), name, folder.string(), version, size_mb, now}, now);
  if (!saved.ok) console::print("❌ Błąd zapisu SYS-BIC: {}", saved.error);
  // The hook gets the unrounded size, the registry the one rounded to two decimals.
  call_ignoring_failure(options_.on_installed, game, folder, exact_mb);

  report_to_server(game, folder, version);
  console::print("✅ {} zainstalowany ({:.0f} MB)", name, size_mb);
}

void DownloadManager::report_to_server(const GameRecord& game, const std::filesystem::path& folder,
                                       const std::string& version) {
  const std::optional<std::string> username =
      options_.username ? options_.username() : std::nullopt;
  // Without a signed-in user there is no library to update, so nothing is sent.
  if (!username || username->empty()) return;
  const nlohmann::ordered_json body = {
      {"installed", true}, {"installPath", folder.string()}, {"version", version}};
  net::Request request = net::Request::put_json(
      net::url_with_segments(options_.api_url,
                             {"api", "users", *username, "library", game.id()}),
      body);
  request.with_timeouts(API_TIMEOUT, API_TIMEOUT).with_headers(auth_headers());
  client_.send(request);  // its answer changes nothing: the game is installed either way
}

net::HeaderMap DownloadManager::auth_headers() const {
  return options_.headers ? options_.headers() : net::HeaderMap();
}

// Reads only atomics, so it can be called with or without lock_.
bool DownloadManager::should_stop(const DownloadJob& job) const {
  return job.cancelled.load() || job.paused.load() || closing_.load();
}

void DownloadManager::report(DownloadJob& job, int progress, const std::string& status) {
  ProgressCallback callback;
  {
    std::lock_guard lock(lock_);
    // Copied under the lock but called after it is released, so a callback may call the manager
    // again without deadlocking.
    callback = job.callbacks.progress;
  }
  call_ignoring_failure(callback, progress, status);
}

void DownloadManager::complete(DownloadJob& job, bool success, const std::string& message) {
  CompletionCallback callback;
  {
    std::lock_guard lock(lock_);
    // Pause and cancel set their flags under this same lock, so a job stopped before this point
    // reports no completion.
    if (job.cancelled || job.paused) return;
    callback = job.callbacks.completion;
  }
  call_ignoring_failure(callback, success, message);
  if (success) call_ignoring_failure(options_.completion_sound);
}

// Clears the game from wherever it is: running, paused or queued. Returns true even when it was in
// none of them.
bool DownloadManager::cancel_download(const std::string& game_id) {
  std::lock_guard file_lock(paused_file_lock_);
  bool was_paused = false;
  {
    std::lock_guard lock(lock_);
    if (const auto it = active_downloads_.find(game_id); it != active_downloads_.end()) {
      it->second->cancelled = true;
      stop_running_locked(it);
    }
    was_paused = forget_paused_locked(game_id);
    {
      std::lock_guard queue_lock(queue_lock_);
      std::erase_if(download_queue_, [&](const JobPtr& job) { return job->game->id() == game_id; });
    }
    // Deleted while lock_ is still held, so no new job of the game can start writing the same file
    // in between.
    if (is_plain_file_name(game_id)) remove_archive(game_id);
  }
  if (was_paused) save_paused();
  console::print("🛑 Anulowano pobieranie: {}", game_id);
  return true;
}

// Covers running jobs only: a queued or paused game gives nothing. The result is a copy, so it
// does not change as the transfer goes on.
std::optional<DownloadProgress> DownloadManager::get_download_status(
    const std::string& game_id) const {
  std::lock_guard lock(lock_);
  const auto it = active_downloads_.find(game_id);
  if (it == active_downloads_.end()) return std::nullopt;
  return it->second->progress;
}

// A paused game, or one whose stopped worker is still winding down, does not count as having a
// job.
bool DownloadManager::has_job(const std::string& game_id) const {
  std::lock_guard lock(lock_);
  if (active_downloads_.contains(game_id)) return true;
  std::lock_guard queue_lock(queue_lock_);
  return is_queued_locked(game_id);
}

// The caller holds queue_lock_.
bool DownloadManager::is_queued_locked(const std::string& game_id) const {
  return std::any_of(download_queue_.begin(), download_queue_.end(),
                     [&](const JobPtr& job) { return job->game->id() == game_id; });
}

QueueStatus DownloadManager::get_queue_status() const {
  std::lock_guard lock(lock_);
  std::lock_guard queue_lock(queue_lock_);
  // The first number counts the whole queue, while the list of names stops at QUEUE_NAMES_SHOWN.
  QueueStatus status{download_queue_.size(), active_downloads_.size(), {}};
  for (const JobPtr& job : download_queue_) {
    if (status.queue.size() == QUEUE_NAMES_SHOWN) break;
    status.queue.push_back(game_name(*job->game));
  }
  return status;
}

// Sums the running jobs; queued ones are only counted. Two jobs at 300 of 1000 and 200 of 1000
// bytes give 500 of 2000, so 25 percent. With no known size the percentage is 0, which avoids a
// division by zero.
DownloadStats DownloadManager::get_download_stats() const {
  std::lock_guard lock(lock_);
  std::lock_guard queue_lock(queue_lock_);
  std::int64_t downloaded = 0;
  std::int64_t total = 0;
  for (const auto& [id, job] : active_downloads_) {
    downloaded += job->progress.downloaded;
    total += job->progress.total_size;
  }
  return {active_downloads_.size(), download_queue_.size(), round2(downloaded / BYTES_PER_MIB),
          round2(total / BYTES_PER_MIB), total > 0 ? round2(100.0 * downloaded / total) : 0};
}

std::size_t DownloadManager::clear_finished() {
  std::size_t removed = 0;
  {
    std::lock_guard lock(lock_);
    for (auto it = active_downloads_.begin(); it != active_downloads_.end();) {
      DownloadJob& job = *it->second;
      if (job.progress.downloaded < job.progress.total_size) {
        ++it;
        continue;
      }
      job.callbacks = {};
      it = active_downloads_.erase(it);
      ++removed;
    }
  }
  console::print("🧹 Usunięto {} zakończonych pobierań", removed);
  return removed;
}

// The processor stops first, so that no queued job starts while the running ones are cancelled.
// Unlike the destructor, this deletes the partial archives of running jobs, and it does not wait
// for their workers.
void DownloadManager::shutdown() {
  processor_.stop();
  std::vector<std::string> running;
  {
    std::lock_guard lock(lock_);
    // The ids are collected first because cancel_download takes lock_ itself and erases from this
    // map.
    for (const auto& [id, job] : active_downloads_) running.push_back(id);
  }
  for (const std::string& id : running) cancel_download(id);
  client_.close();
  console::print("🛑 DownloadManager zamknięty");
}

}  // namespace zorvex
