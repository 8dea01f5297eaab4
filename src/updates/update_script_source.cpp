/*
 * Supplies the update script for a game, either from the stored copy or by download. `obtain`
 * tries a fresh copy first and falls back to `download`, and on both ways the stored pair must
 * pass `verified` before the path is returned. The files on disk are the state these steps share:
 * `download` writes them, `is_fresh` judges the script's size and age, and `verified` removes them
 * on failure.
 */
#include "updates/update_script_source.h"

#include "core/console.h"
#include "core/json_file.h"
#include "platform/signature_check.h"
#include "updates/script_files.h"

namespace zorvex {

namespace fs = std::filesystem;

UpdateScriptSource::UpdateScriptSource(net::HttpClient& client, Settings settings)
    : client_(client), settings_(std::move(settings)) {}

fs::path UpdateScriptSource::script_file(const std::string& game_id) const {
  return settings_.home / ("game-update-" + game_id + ".bat");
}

fs::path UpdateScriptSource::signature_file(const std::string& game_id) const {
  fs::path file = script_file(game_id);
  file += SIGNATURE_SUFFIX;
  return file;
}

std::optional<fs::path> UpdateScriptSource::obtain(const std::string& game_id,
                                                   const std::function<bool()>& stop) {
  const fs::path script = script_file(game_id);
  if (is_fresh(script)) {
    if (verified(game_id)) return script;
    // A copy that was changed or lost its signature: one fresh download decides.
  }
  // True from `download` means only that the pair was stored, so the check must follow it. If that
  // check fails there is no second round.
  if (!download(game_id, stop) || !verified(game_id)) return std::nullopt;
  return script;
}

bool UpdateScriptSource::is_fresh(const fs::path& script) const {
  std::error_code ec;
  const auto size = fs::file_size(script, ec);
  // A script of exactly 100 bytes is refused and one of 101 passes, the same limit that `download`
  // puts on the body.
  if (ec || size <= MIN_BAT_SIZE) return false;
  const auto modified = fs::last_write_time(script, ec);
  if (ec) return false;
  // The file time counts on the file clock and must be converted to system time before the
  // subtraction. An age of exactly 86400 s is already too old.
  return settings_.clock->now() - std::chrono::file_clock::to_sys(modified) < MAX_AGE;
}

bool UpdateScriptSource::verified(const std::string& game_id) {
  const platform::SignatureCheck check = platform::verify_file_signature(
      script_file(game_id), signature_file(game_id), settings_.publisher_public_key);
  if (check.valid) return true;
  console::print("❌ Weryfikacja game-update.bat nie powiodła się: {}", check.error);
  remove_quietly(script_file(game_id));
  remove_quietly(signature_file(game_id));
  return false;
}

net::Response UpdateScriptSource::fetch(const std::string& url, const std::function<bool()>& stop) {
  net::Request request = net::Request::get(url);
  request.with_timeouts(DOWNLOAD_TIMEOUT, DOWNLOAD_TIMEOUT);
  // The request asks whether to go on, hence the negation. `stop` is captured by reference and
  // must outlive the send.
  request.keep_going = [&stop] { return !stop(); };
  return client_.send(request);
}

bool UpdateScriptSource::download(const std::string& game_id, const std::function<bool()>& stop) {
  console::print("📥 Pobieranie game-update.bat dla {}...", game_id);
  const std::string signature_url = settings_.script_url + std::string(SIGNATURE_SUFFIX);
  for (int attempt = 1; attempt <= DOWNLOAD_ATTEMPTS && !stop(); ++attempt) {
    // A transport failure waits before the next attempt; any other refused answer does not.
    const auto transport_failed = [&](const net::Response& response) {
      if (response.answered() || stop()) return !response.answered();
      console::print("⚠️ Próba {}: {}", attempt, response.error);
      // No wait follows the last attempt: three transport failures sleep twice, 4 s in all.
      if (attempt < DOWNLOAD_ATTEMPTS) settings_.clock->sleep_for_unless(RETRY_WAIT, stop);
      return true;
    };
    const net::Response script = fetch(settings_.script_url, stop);
    // The order matters: the lambda has to run first, as it does the reporting and waiting for an
    // unanswered request.
    if (transport_failed(script) || script.status != 200 || script.body.size() <= MIN_BAT_SIZE)
      continue;
    const net::Response signature = fetch(signature_url, stop);
    if (transport_failed(signature) || signature.status != 200) continue;

    const fs::path file = script_file(game_id);
    // The signature goes first, so a failed signature write leaves the stored script untouched.
    FileResult written = write_text_atomic(signature_file(game_id), signature.body);
    if (written.ok) written = write_text_atomic(file, script.body);
    std::error_code ec;
    if (written.ok) fs::permissions(file, SCRIPT_MODE, ec);
    if (!written.ok || ec) {
      console::print("⚠️ Próba {}: {}", attempt, written.ok ? ec.message() : written.error);
      continue;
    }
    console::print("✅ game-update.bat zapisany ({} B)", script.body.size());
    return true;
  }
  return false;
}

}  // namespace zorvex
