/*
 * Updates a game on a worker by fetching an update script, running it and recording the new
 * version and size. update_game registers the game in active_updates_ and in the shared
 * RunningUpdates, then spawns run, which calls work. finish removes both registrations and only
 * then tells the callbacks. lock_ guards active_updates_, and the two registrations change
 * together under it. A cancel only asks the update to stop; its end still comes through finish.
 */
#include "updates/game_update_manager.h"

#include "core/callbacks.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "core/folder_size.h"
#include "core/os_error.h"
#include "core/stack_trace.h"
#include "core/text.h"
#include "core/version.h"
#include "install/game_id.h"
#include "platform/script_run.h"
#include "storage/database.h"
#include "updates/running_updates.h"
#include "updates/script_progress.h"

#include <fmt/format.h>

#include <atomic>
#include <exception>

namespace zorvex {
namespace {

constexpr std::string_view ALREADY_RUNNING = "Aktualizacja już trwa";
constexpr std::string_view CANCELLED = "Aktualizacja anulowana";

net::ClientOptions client_options() {
  net::ClientOptions options;
  options.default_headers = {{"User-Agent", std::string(USER_AGENT)}};
  return options;
}

// Why a finished script counts as failed, as the dialog shows it.
std::string script_failure(const platform::ScriptOutcome& outcome) {
  // The first reason that exists wins: the start error, the script's own error output, the
  // runner's error, and last the code, such as "Kod błędu: 3" for exit code 3 or "Kod błędu: -9"
  // for signal 9.
  if (!outcome.started) return outcome.error;
  if (const std::string_view errors = trim(outcome.error_output); !errors.empty())
    return std::string(errors);
  if (!outcome.error.empty()) return outcome.error;
  // A script ended by a signal reads as a negative code, as a shell's parent sees it.
  return fmt::format("Kod błędu: {}", outcome.exited ? outcome.exit_code : -outcome.signal);
}

}  // namespace

// The state of one update, shared by active_updates_ and its worker, so it outlives its removal
// from the map while work or finish still uses it.
struct GameUpdateManager::Update {
  std::string game_id;
  update_info::Record info;
  ProgressCallback progress;
  CompletionCallback completion;
  CardReset card;
  std::atomic<bool> cancelled{false};
  platform::ScriptRun script;

  // Called while the worker is busy: the flag ends the phase before the script, where `stop` is
  // polled, and terminate is for the script itself.
  void cancel() {
    cancelled = true;
    script.terminate();
  }
};

GameUpdateManager::GameUpdateManager(Options options)
    : options_(std::move(options)), client_(client_options()) {}

GameUpdateManager::~GameUpdateManager() {
  {
    std::lock_guard lock(lock_);
    for (const auto& [game_id, update] : active_updates_) update->cancel();
  }
  // Waits with lock_ released, since a worker needs it in finish. The workers also use this
  // object's members, which must last until they end.
  workers_.wait();
}

std::string GameUpdateManager::update_bat_url() const {
  return options_.updater_url + std::string(UPDATE_BAT_PATH);
}

std::pair<bool, std::string> GameUpdateManager::update_game(const std::string& game_id,
                                                            update_info::Record update_info,
                                                            ProgressCallback progress_callback,
                                                            CompletionCallback completion_callback,
                                                            CardReset game_card) {
  if (!is_plain_file_name(game_id)) return {false, std::string(INVALID_GAME_ID_TEXT)};
  if (options_.busy_reason)
    if (std::string reason = options_.busy_reason(game_id); !reason.empty())
      return {false, std::move(reason)};

  auto update = std::make_shared<Update>();
  update->game_id = game_id;
  update->info = std::move(update_info);
  update->progress = std::move(progress_callback);
  update->completion = std::move(completion_callback);
  update->card = std::move(game_card);
  {
    std::lock_guard lock(lock_);
    if (active_updates_.contains(game_id)) return {false, std::string(ALREADY_RUNNING)};
    // The registry's cancel callback holds a weak pointer, so a claim does not keep the update
    // alive and a late cancel does nothing.
    const std::weak_ptr<Update> weak = update;
    if (!RunningUpdates::instance().claim(game_id, [weak] {
          if (const auto running = weak.lock()) running->cancel();
        }))
      return {false, std::string(ALREADY_RUNNING)};
    active_updates_[game_id] = update;
  }
  try {
    workers_.spawn([this, update] { run(update); });
  } catch (const std::exception& e) {
    // No worker will reach finish, so both registrations are undone here; otherwise the game would
    // count as updating for good. The caller learns of it from the return value, not through the
    // completion callback.
    std::lock_guard lock(lock_);
    active_updates_.erase(game_id);
    RunningUpdates::instance().release(game_id);
    return {false, e.what()};
  }
  return {true, "Rozpoczęto aktualizację"};
}

void GameUpdateManager::cancel_update(const std::string& game_id) {
  std::lock_guard lock(lock_);
  const auto it = active_updates_.find(game_id);
  if (it == active_updates_.end()) return;
  it->second->cancel();
  console::print("🛑 Anulowano aktualizację: {}", game_id);
}

bool GameUpdateManager::is_updating(const std::string& game_id) const {
  std::lock_guard lock(lock_);
  return active_updates_.contains(game_id);
}

void GameUpdateManager::run(const UpdatePtr& update) {
  try {
    work(*update);
  } catch (const std::exception& e) {
    console::print("❌ Błąd aktualizacji {}: {}",
                   update_info::game_name(update->info, "Unknown"), e.what());
    console::print_stack_trace();
    finish(*update, false, e.what());
  }
}

void GameUpdateManager::work(Update& update) {
  const std::string& id = update.game_id;
  const std::string name = update_info::game_name(update.info, "Unknown");
  const std::string version = update_info::text(update.info, "new_version", "unknown");
  const auto stop = [&update] { return update.cancelled.load(); };

  report(update, 10, "Pobieranie aktualizatora...");
  UpdateScriptSource source(client_, {options_.paths.home, update_bat_url(),
                                      options_.publisher_public_key, options_.clock});
  const auto script = source.obtain(id, stop);
  // Tested before `script`, so that a cancel which also left no script reads as cancelled and not
  // as a download error.
  if (stop()) return finish(update, false, std::string(CANCELLED));
  if (!script) return finish(update, false, "Błąd pobierania aktualizatora");

  const std::filesystem::path folder = options_.paths.games_dir / id;
  const std::filesystem::path work_folder = options_.paths.downloads_dir / (id + "_update");
  // create_directories also returns false for a folder that already exists, so only a set error
  // code is a failure; a folder left from an earlier update is used again.
  if (std::error_code ec; !std::filesystem::create_directories(work_folder, ec) && ec)
    return finish(update, false, fmt::format("Nie można utworzyć folderu {}: {}",
                                             work_folder.string(), os_error_text(ec.value())));

  report(update, 30, "Aktualizowanie gry...");
  const platform::ScriptOutcome outcome = update.script.run(
      *script, {id, folder.string(), work_folder.string(), version}, work_folder,
      [this, &update](std::string_view line) {
        if (trim(line).empty()) return;
        console::print("  {}", line);
        if (const auto progress = script_progress(line))
          report(update, *progress, std::string(trim(line)));
      });
  // The exit code counts only after a normal exit, so a script ended by a signal does not pass as
  // 0.
  const bool succeeded = outcome.exited && outcome.exit_code == 0;
  // A script that finished before the cancel arrived has done its work: that is kept.
  if (!succeeded && outcome.terminated) return finish(update, false, std::string(CANCELLED));
  if (!succeeded) return finish(update, false, "Błąd aktualizacji: " + script_failure(outcome));

  report(update, 90, "Weryfikacja...");
  // Measured after the script, so the saved size describes the updated folder and becomes the
  // baseline for later size comparisons.
  const double size_mb = static_cast<double>(folder_size_bytes(folder)) / BYTES_PER_MIB;
  Database(options_.paths.db_path).save_installed_game(id, folder.string(), version);
  options_.size_tracker->save_game_size(id, name, folder, version, size_mb);
  report(update, 100, "✅ Aktualizacja zakończona!");
  finish(update, true, fmt::format("Zaktualizowano {} do wersji {}", name, version));
}

void GameUpdateManager::report(Update& update, int progress, const std::string& status) {
  // An exception leaving the callback would reach the catch in `run` and end the update as failed,
  // hence the wrapper.
  call_ignoring_failure(update.progress, progress, status);
}

void GameUpdateManager::finish(Update& update, bool success, const std::string& message) {
  // The game is free again before anyone hears of the end, so a retry pressed at once is taken.
  {
    std::lock_guard lock(lock_);
    active_updates_.erase(update.game_id);
    RunningUpdates::instance().release(update.game_id);
  }
  call_ignoring_failure(update.completion, success, message);
  // The completion runs on the worker, while the card reset is posted to the dispatcher. The
  // lambda copies `card` because the Update may be gone by then.
  if (update.card) ui::post([card = update.card, success] { call_ignoring_failure(card, success); });
}

}  // namespace zorvex
