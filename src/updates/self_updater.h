#pragma once

#include "core/clock.h"
#include "net/http_client.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

// The launcher's own update: it notices a new release by the byte size of the launcher file at
// the updater download location against the size recorded in SYS-BIC.json, fetches the updater
// scripts with their signatures and starts the updater, which replaces the launcher once its
// process has ended. Every call blocks; the window calls them on workers.
class SelfUpdater {
 public:
  static constexpr std::string_view UPDATER = "updater.bat";
  static constexpr std::string_view INFORMER = "warn.bat";
  static constexpr std::string_view RECOVERY = "update-killed.bat";
  static constexpr std::string_view LAUNCHER_FILE = "Zorvexlauncher.exe";
  static constexpr std::string_view DELAYED_MARKER = "update-delayed.rem";
  static constexpr std::string_view SIGNATURE_SUFFIX = ".sig";
  static constexpr std::size_t MIN_SCRIPT_SIZE = 100;   // warn.bat, update-killed.bat, start-up fetch
  static constexpr std::size_t MIN_UPDATER_SIZE = 500;  // updater.bat before an update
  static constexpr int MAX_RETRIES = 3;
  static constexpr std::chrono::milliseconds FIRST_RETRY_WAIT{2000};  // doubles after each wait
  static constexpr std::chrono::seconds SIZE_TIMEOUT{15};
  static constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{30};

  struct Options {
    std::filesystem::path home;
    std::string updater_url;           // the updater download location
    std::string publisher_public_key;  // base64 of the raw Ed25519 key scripts are signed with
    // The launcher's own executable and process, handed to the updater so that it replaces the
    // right file once that process has ended.
    std::filesystem::path launcher_executable;
    long launcher_pid = 0;
    Clock* clock = &real_clock();
  };

  explicit SelfUpdater(Options options);

  // The updater script in HOME, fetched when missing (with its signature); true when present.
  bool ensure_updater();

  // Whether an update is due: the remote size differs from the recorded one. With nothing
  // recorded the remote size becomes the baseline and nothing is due. The new size is recorded
  // only once the updater has started. One check at a time: a call while another runs waits for
  // that one's answer.
  bool _check_and_prepare_update();
  std::optional<std::uintmax_t> _get_remote_file_size();
  std::optional<std::uintmax_t> _read_stored_size();
  bool _save_file_size(std::uintmax_t size);

  // update-delayed.rem: an update chosen to run at the exit.
  bool update_scheduled() const;
  bool schedule_update_on_exit();
  void clear_schedule();

  struct Start {
    bool started = false;
    std::string error;  // why not, when the updater could not be started
  };
  // Fetches the scripts an update needs, verifies their signatures and starts the updater
  // detached. Nothing starts unless every script it runs verifies; once it has started, the
  // size found by the last check is recorded. `stop` ends the downloads and waits early.
  Start _run_updater_process(const std::function<bool()>& stop = {});

  // One script at the updater location into `file`, with its signature beside it; a file already
  // there with at least `min_size` bytes is kept.
  bool _download_updater_file(std::string_view file_name, const std::filesystem::path& file,
                              const std::string& url, std::size_t min_size,
                              const std::function<bool()>& stop = {});
  // Whether the script looks like a batch script; a warning only.
  static bool _verify_bat_file(const std::filesystem::path& file, std::string_view file_name);

  std::filesystem::path script_file(std::string_view name) const { return options_.home / name; }
  std::string launcher_url() const;

 private:
  bool check_once();
  // The script present, verified, fetched once more when its copy fails; false when it is not
  // to be had.
  bool obtain_verified(std::string_view name, std::size_t min_size, const std::function<bool()>& stop);
  bool verified(std::string_view name);
  Start start_updater();
  net::Response send(net::Request request, const std::function<bool()>& stop = {});

  Options options_;
  net::HttpClient client_;

  std::mutex check_mutex_;
  std::condition_variable check_done_;
  bool checking_ = false;
  std::uint64_t checks_finished_ = 0;
  bool last_answer_ = false;
  std::optional<std::uintmax_t> pending_size_;  // the remote size of an update found
};

}  // namespace zorvex
