/*
 * Finds out by file size whether the server holds another launcher, keeps the signed update
 * scripts in the home folder and starts the updater as a separate process. A check compares the
 * remote size with the stored one and leaves a differing size in pending_size_;
 * _run_updater_process later takes it from there and stores it once the updater runs. Before that
 * start, each needed script passes through download, size test and signature test, and a copy that
 * fails its signature is deleted. check_mutex_ guards the state of the running check and
 * pending_size_, and it is not held during network calls.
 */
#include "updates/self_updater.h"

#include "core/console.h"
#include "core/json_file.h"
#include "core/os_error.h"
#include "core/text.h"
#include "core/time_text.h"
#include "core/unique_fd.h"
#include "install/sys_bic_registry.h"
#include "platform/signature_check.h"
#include "platform/spawn.h"
#include "updates/script_files.h"

#include <fmt/format.h>

#include <charconv>
#include <fcntl.h>
#include <fstream>

namespace zorvex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view SIZE_USER_AGENT = "Mozilla/5.0";
constexpr std::string_view SCRIPT_USER_AGENT = "ZorvexLauncher";
constexpr std::size_t CONTENT_CHECK_CHARS = 200;
fs::path signature_of(const fs::path& file) {
  fs::path signature = file;
  signature += SelfUpdater::SIGNATURE_SUFFIX;
  return signature;
}

// A whole non-negative number and nothing else (blanks around it allowed).
std::optional<std::uintmax_t> whole_number(std::string_view text) {
  // from_chars stops at the first character that is no digit, so the end is compared as well: "
  // 4096 " gives 4096, while "4096 B", "-1", an empty text and a number too large for the type
  // give nothing.
  text = trim(text);
  std::uintmax_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The text for a failed request: the transport's own error when no answer came, otherwise the
// status, such as "HTTP 404".
std::string transport_or_status(const net::Response& response) {
  if (!response.answered()) return response.error;
  return fmt::format("HTTP {}", response.status);
}

}  // namespace

SelfUpdater::SelfUpdater(Options options) : options_(std::move(options)) {}

std::string SelfUpdater::launcher_url() const {
  // The slash is added here, so updater_url is expected without one at its end.
  return options_.updater_url + "/" + std::string(LAUNCHER_FILE);
}

net::Response SelfUpdater::send(net::Request request, const std::function<bool()>& stop) {
  // The lambda holds stop by reference, which is enough because the request is sent before this
  // function returns. Without a stop function keep_going is left as the request had it.
  if (stop) request.keep_going = [&stop] { return !stop(); };
  return client_.send(request);
}

// Failures leave by two ways: a bad body returns false at once with its own message, while
// transport, status and file errors are thrown and end in the catch below. A file already there is
// accepted whatever its size or signature, since _run_updater_process tests both again before it
// starts anything.
bool SelfUpdater::ensure_updater() {
  try {
    fs::create_directories(options_.home);
    const fs::path file = script_file(UPDATER);
    if (fs::exists(file)) {
      console::line("✅ updater.bat już istnieje");
      return true;
    }
    console::line("⬇️ Pobieranie updater.bat...");
    const std::string url = options_.updater_url + "/" + std::string(UPDATER);
    const auto fetch = [this](const std::string& address) {
      net::Request request = net::Request::get(address);
      request.with_timeouts(DOWNLOAD_TIMEOUT, DOWNLOAD_TIMEOUT);
      request.headers.set("User-Agent", std::string(SIZE_USER_AGENT));
      return send(std::move(request));
    };
    const net::Response script = fetch(url);
    if (!script.ok()) throw std::runtime_error(transport_or_status(script));
    if (script.body.empty()) return console::line("❌ Pusty plik"), false;
    // A server can answer a missing file with a web page and a success status. The body is
    // lowercased first so that "<HTML" is found too.
    if (utf8_lower(script.body).find("<html") != std::string::npos)
      return console::line("❌ Serwer zwrócił HTML"), false;
    if (script.body.size() < MIN_SCRIPT_SIZE) return console::line("❌ Plik uszkodzony"), false;
    // The signature is kept beside it; an update verifies the pair before anything runs.
    if (const net::Response signature = fetch(url + std::string(SIGNATURE_SUFFIX)); signature.ok())
      write_text_atomic(signature_of(file), signature.body);
    // Unlike in _download_updater_file, a signature that could not be fetched does not stop the
    // script from being saved. Such a copy fails verified() later and is then downloaded again
    // together with its signature.
    const FileResult written = write_text_atomic(file, script.body);
    if (!written.ok) throw std::runtime_error(written.error);
    console::print("✅ updater.bat zapisany ({} bajtów)", script.body.size());
    return true;
  } catch (const std::exception& e) {
    console::print("❌ Błąd: {}", e.what());
    return false;
  }
}

bool SelfUpdater::_check_and_prepare_update() {
  std::unique_lock lock(check_mutex_);
  if (checking_) {
    console::line("🔍 Sprawdzanie już trwa - czekam na jego wynik");
    // Waits on the count of finished checks, not on checking_. With 4 finished, the caller waits
    // for the fifth; should another caller start a sixth check before this thread wakes, checking_
    // would be true again, but 5 >= 5 still lets it go.
    const std::uint64_t awaited = checks_finished_ + 1;
    check_done_.wait(lock, [&] { return checks_finished_ >= awaited; });
    return last_answer_;
  }
  checking_ = true;
  // Released for the length of the check: check_once() takes the same mutex to set pending_size_
  // and would deadlock otherwise, and other callers need it to reach the wait above.
  lock.unlock();
  bool answer = false;
  try {
    // An exception counts as "no update". It has to be caught here, because the lines below must
    // still clear checking_ and wake the waiters; otherwise later callers would wait for a check
    // that never finishes.
    answer = check_once();
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd: {}", e.what());
  }
  lock.lock();
  checking_ = false;
  last_answer_ = answer;
  ++checks_finished_;
  check_done_.notify_all();
  return answer;
}

bool SelfUpdater::check_once() {
  console::line("🔍 Sprawdzanie aktualizacji...");
  const auto remote = _get_remote_file_size();
  if (!remote) return console::line("⚠️ Nie udało się pobrać rozmiaru"), false;
  console::print("📦 Rozmiar na serwerze: {}", *remote);
  const auto stored = _read_stored_size();
  if (!stored) {
    // A first start has nothing to compare with: what the server offers now is what runs.
    console::line("🆕 Pierwsze uruchomienie");
    // Stored without starting an update, so the next check has a size to compare with. If the save
    // fails, that check is treated as a first start again.
    _save_file_size(*remote);
    return false;
  }
  console::print("💾 Zapisany rozmiar: {}", *stored);
  // Any difference counts, a smaller file as well as a larger one. A new release with exactly the
  // same byte count is therefore not noticed.
  if (*remote != *stored) {
    console::line("🔄 Wykryto nową wersję");
    // Only held in memory for now. The stored size stays the old one, so if the updater is not
    // started the next check finds the same difference again.
    std::lock_guard lock(check_mutex_);
    pending_size_ = *remote;
    return true;
  }
  console::line("✅ Launcher aktualny");
  return false;
}

// Asks for the headers first and falls back to a one-byte range request when the answer has no
// Content-Length. A failed HEAD request or an unreadable length does not lead to the fallback:
// both are thrown, printed and returned as nothing, which check_once() treats as no update.
std::optional<std::uintmax_t> SelfUpdater::_get_remote_file_size() {
  const auto request = [](net::Request r) {
    r.with_timeouts(SIZE_TIMEOUT, SIZE_TIMEOUT);
    r.headers.set("User-Agent", std::string(SIZE_USER_AGENT));
    return r;
  };
  try {
    const net::Response head = send(request(net::Request::head(launcher_url())));
    if (!head.ok()) throw std::runtime_error(transport_or_status(head));
    if (const auto length = head.headers.get("Content-Length")) {
      if (const auto size = whole_number(*length)) return size;
      throw std::runtime_error("Content-Length nie jest liczbą: " + *length);
    }
    net::Request ranged = request(net::Request::get(launcher_url()));
    ranged.headers.set("Range", "bytes=0-0");
    ranged.max_answer_bytes = 1;  // the total is in the header; a server that sends all is cut off
    const net::Response range = send(std::move(ranged));
    if (!range.ok()) throw std::runtime_error(transport_or_status(range));
    const auto content_range = range.headers.get("Content-Range");
    if (!content_range) return std::nullopt;
    // The total stands after the last slash: "bytes 0-0/73400320" gives 73400320.
    const std::size_t slash = content_range->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    if (const auto size = whole_number(std::string_view(*content_range).substr(slash + 1)))
      return size;
    // "bytes 0-0/*": the server does not know the length either.
    throw std::runtime_error("nieznana długość pliku: " + *content_range);
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd: {}", e.what());
    return std::nullopt;
  }
}

std::optional<std::uintmax_t> SelfUpdater::_read_stored_size() {
  const SysBicRegistry registry(options_.home / std::string(SysBicRegistry::FILE_NAME));
  std::lock_guard lock(SysBicRegistry::lock());
  const nlohmann::ordered_json stored = registry.read();
  const auto it = stored.find("file_size_bytes");
  // A missing key, a value that is no integer and a negative number all read as "nothing stored",
  // and check_once() then takes the remote size as its new baseline.
  if (it == stored.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
    return std::nullopt;
  return it->get<std::uintmax_t>();
}

bool SelfUpdater::_save_file_size(std::uintmax_t size) {
  const SysBicRegistry registry(options_.home / std::string(SysBicRegistry::FILE_NAME));
  const FileResult saved = registry.merge_keys({{"file_size_bytes", size},
                                                {"last_check", iso_local(options_.clock->now())},
                                                {"file_url", launcher_url()}});
  // A failed save is printed and reported to the caller. Both callers in this class go on without
  // it, so the worst outcome is that a later check compares with the older size.
  if (!saved.ok) console::print("⚠️ Błąd zapisu rozmiaru: {}", saved.error);
  return saved.ok;
}

bool SelfUpdater::update_scheduled() const {
  std::error_code ec;
  // The marker's presence is what counts; its content is not read. With the error code passed, a
  // path that cannot be examined gives false instead of an exception.
  return fs::exists(options_.home / DELAYED_MARKER, ec);
}

bool SelfUpdater::schedule_update_on_exit() {
  const fs::path marker = options_.home / DELAYED_MARKER;
  const FileResult written = write_text_atomic(marker, "True");
  if (!written.ok) {
    console::print("⚠️ Błąd tworzenia pliku: {}", written.error);
    return false;
  }
  console::print("✅ Utworzono {}", marker.string());
  return true;
}

void SelfUpdater::clear_schedule() { remove_quietly(options_.home / DELAYED_MARKER); }

bool SelfUpdater::_download_updater_file(std::string_view file_name, const fs::path& file,
                                         const std::string& url, std::size_t min_size,
                                         const std::function<bool()>& stop) {
  console::line("");
  console::print("📥 Sprawdzam: {}", file_name);
  std::error_code ec;
  const bool present = fs::exists(file, ec);
  const std::uintmax_t size = present ? fs::file_size(file, ec) : 0;
  // The error code matters here: a failed file_size returns the largest possible number, which
  // would pass the size test. A file below min_size is downloaded again, for example a 300-byte
  // updater.bat that ensure_updater() accepted with its limit of 100 but an update refuses with
  // 500.
  if (present && !ec && size >= min_size) {
    console::line("   ✅ Plik istnieje");
    return true;
  }
  if (present && !ec) console::line("   ⚠️ Plik uszkodzony - pobieram...");
  console::print("   🌐 Pobieranie z: {}", url);

  const auto fetch = [&](const std::string& address) {
    net::Request request = net::Request::get(address);
    request.with_timeouts(DOWNLOAD_TIMEOUT, DOWNLOAD_TIMEOUT);
    request.headers.set("User-Agent", std::string(SCRIPT_USER_AGENT));
    request.headers.set("Cache-Control", "no-cache");
    return send(std::move(request), stop);
  };
  // With three attempts there are two waits, 2 s and then 4 s; after the last attempt the function
  // returns at once.
  std::chrono::milliseconds wait = FIRST_RETRY_WAIT;
  for (int attempt = 1; attempt <= MAX_RETRIES; ++attempt) {
    if (stop && stop()) return false;
    console::print("   📥 Próba {}/{}...", attempt, MAX_RETRIES);
    const net::Response script = fetch(url);
    if (!script.ok()) {
      console::print("   ⚠️ Błąd: {}", transport_or_status(script));
    } else if (script.body.size() < min_size) {
      console::print("   ⚠️ Plik za mały ({} B)", script.body.size());
    } else {
      // The script and its signature succeed or fail together: without a signature the script is
      // not written and the attempt is spent.
      const net::Response signature = fetch(url + std::string(SIGNATURE_SUFFIX));
      // Written through temporary files: a download cut short never replaces a script.
      FileResult written = signature.ok() ? write_text_atomic(signature_of(file), signature.body)
                                          : FileResult{false, transport_or_status(signature)};
      // The script goes last, because its presence and size are what the next call takes as a
      // finished download.
      if (written.ok) written = write_text_atomic(file, script.body);
      if (written.ok) {
        console::print("   ✅ {} zapisany ({} B)", file_name, script.body.size());
        // The result is dropped on purpose of this being a warning; whether the script may run is
        // decided by verified().
        _verify_bat_file(file, file_name);
        return true;
      }
      console::print("   ⚠️ Błąd: {}", written.error);
    }
    if (attempt < MAX_RETRIES) {
      // The wait can be ended by stop, and the next round then returns false at its start. An
      // empty std::function would throw when called, so a function that answers false takes its
      // place.
      options_.clock->sleep_for_unless(wait, stop ? stop : [] { return false; });
      wait *= 2;
    }
  }
  return false;
}

bool SelfUpdater::_verify_bat_file(const fs::path& file, std::string_view file_name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    console::print("   ⚠️ Błąd: nie można odczytać {}", file.string());
    return false;
  }
  // A UTF-8 character takes at most 4 bytes, so 800 bytes are enough for 200 characters. A shorter
  // file is cut to what was read.
  std::string head(CONTENT_CHECK_CHARS * 4, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  // The first characters, bytes that are no UTF-8 skipped; on Linux a script begins with "#!".
  std::string text;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < head.size() && characters < CONTENT_CHECK_CHARS; ++characters) {
    const auto byte = static_cast<unsigned char>(head[i]);
    // The lead byte's top bits give the length: 0xC5 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so
    // three. Continuation bytes match no case and give 0. Skipped bytes count towards the 200 as
    // well.
    const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3
                               : (byte >> 3) == 30                ? 4
                                                                  : 0;
    if (length == 0 || i + length > head.size()) {
      ++i;
      continue;
    }
    text.append(head, i, length);
    i += length;
  }
  const std::string lowered = utf8_lower(text);
  if (lowered.find("@echo off") != std::string::npos || lowered.find("chcp") != std::string::npos ||
      lowered.starts_with("#!")) {
    console::print("   ✅ {} zweryfikowany", file_name);
    return true;
  }
  console::print("   ⚠️ {} może być uszkodzony", file_name);
  return false;
}

// A failed check deletes both files. If the script stayed, _download_updater_file would find it
// present and large enough and keep it, and the second round in obtain_verified() would test the
// same bytes again.
bool SelfUpdater::verified(std::string_view name) {
  const fs::path file = script_file(name);
  const platform::SignatureCheck check =
      platform::verify_file_signature(file, signature_of(file), options_.publisher_public_key);
  if (check.valid) return true;
  console::print("❌ Podpis {} nieprawidłowy: {}", name, check.error);
  remove_quietly(file);
  remove_quietly(signature_of(file));
  return false;
}

bool SelfUpdater::obtain_verified(std::string_view name, std::size_t min_size,
                                  const std::function<bool()>& stop) {
  const std::string url = options_.updater_url + "/" + std::string(name);
  for (int round = 0; round < 2; ++round) {
    // A copy that fails its signature is deleted, so the second round downloads it afresh.
    if (!_download_updater_file(name, script_file(name), url, min_size, stop)) return false;
    if (verified(name)) return true;
  }
  return false;
}

SelfUpdater::Start SelfUpdater::_run_updater_process(const std::function<bool()>& stop) {
  std::error_code ec;
  fs::create_directories(options_.home, ec);
  if (ec) {
    console::print("❌ Błąd: {}", os_error_text(ec.value()));
    return {false, os_error_text(ec.value())};
  }
  console::line("");
  console::line("📥 Pobieranie plików aktualizatora...");
  // The recovery script is only kept for later; a failing one costs nothing now.
  if (!fs::exists(script_file(RECOVERY), ec))
    _download_updater_file(RECOVERY, script_file(RECOVERY),
                           options_.updater_url + "/" + std::string(RECOVERY), MIN_SCRIPT_SIZE, stop);
  // The result is not needed, but the call is: it removes a recovery script whose signature fails,
  // so no such copy stays behind for later.
  if (fs::exists(script_file(RECOVERY), ec)) verified(RECOVERY);
  for (const auto& [name, min_size] :
       {std::pair{INFORMER, MIN_SCRIPT_SIZE}, std::pair{UPDATER, MIN_UPDATER_SIZE}}) {
    if (!obtain_verified(name, min_size, stop)) {
      const std::string why = fmt::format("nie udało się pobrać podpisanego {}", name);
      console::print("❌ Błąd: {}", why);
      return {false, why};
    }
  }
  console::line("");
  console::line("🔔 Uruchamiam informator o aktualizacji w osobnym oknie...");
  const Start start = start_updater();
  if (!start.started) {
    console::print("❌ Błąd: {}", start.error);
    return start;
  }
  console::line("✅ Aktualizator uruchomiony w osobnym oknie");
  std::optional<std::uintmax_t> size;
  {
    std::lock_guard lock(check_mutex_);
    // Taken out and cleared in one step under the lock, so one found size is stored once. It is
    // empty when no check has found an update, and then nothing is saved.
    size = std::exchange(pending_size_, std::nullopt);
  }
  if (size) _save_file_size(*size);
  return start;
}

SelfUpdater::Start SelfUpdater::start_updater() {
  const fs::path updater = script_file(UPDATER);
  std::error_code ec;
  // The script is executed directly, so it needs its execute bits; this replaces whatever mode the
  // file was written with.
  fs::permissions(updater, SCRIPT_MODE, ec);
  if (ec) return {false, os_error_text(ec.value())};
  // Takes the updater's output and error text. The descriptor must stay open until spawn has
  // returned; UniqueFd closes it on leaving the function.
  const UniqueFd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (nowhere.get() < 0) return {false, os_error_text(errno)};
  pid_t pid = 0;
  // A session of its own: it outlives the launcher, whose end it waits for.
  const int error = platform::spawn(
      {updater.string(), options_.launcher_executable.string(), std::to_string(options_.launcher_pid)},
      {.working_dir = options_.home,
       .own_session = true,
       .output_fd = nowhere.get(),
       .error_fd = nowhere.get()},
      pid);
  if (error != 0) return {false, os_error_text(error)};
  return {true, {}};
}

}  // namespace zorvex
