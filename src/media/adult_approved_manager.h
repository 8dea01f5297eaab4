#pragma once

#include "core/clock.h"
#include "core/stoppable_loop.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace zorvex {

// The listener's consents to stations flagged for adults, each valid for some hours, kept in
// Adult-approved.json in HOME: one object keyed by slug with `approved_at`, `expires_at`,
// `hours` and `station_slug`, rewritten whole on every change.
//
// Times come from the launcher server's clock where it answers: its "/health" time is asked for
// in the background (at start and before every sweep) and kept as an offset to the local clock,
// so no check waits for the network. A time written from the server's clock carries "+00:00",
// one from the local clock none; both are read as the instants they name, so a consent holds
// whichever clock answered when it was given and when it is checked.
//
// Every operation may be called from any thread; one mutex serialises the map and the file.
class AdultApprovedManager {
 public:
  static constexpr const char* FILE_NAME = "Adult-approved.json";
  static constexpr int DEFAULT_HOURS = 5;
  static constexpr std::chrono::seconds CHECK_INTERVAL{30};
  static constexpr std::chrono::seconds CLOCK_TIMEOUT{5};

  struct Options {
    std::filesystem::path home;  // where Adult-approved.json lives
    std::string api_url;         // the launcher server, whose "/health" tells its time
    Clock* clock = &real_clock();
    std::chrono::milliseconds check_interval = CHECK_INTERVAL;
    // The server's clock is first asked at once; tests that move the clock ask it themselves.
    std::chrono::milliseconds first_check_delay{0};
    std::chrono::milliseconds clock_timeout = CLOCK_TIMEOUT;
  };

  explicit AdultApprovedManager(Options options);
  ~AdultApprovedManager();
  AdultApprovedManager(const AdultApprovedManager&) = delete;
  AdultApprovedManager& operator=(const AdultApprovedManager&) = delete;

  bool is_approved(const std::string& slug);
  bool approve(const std::string& slug, int hours = DEFAULT_HOURS);
  void remove_approval(const std::string& slug);
  // "Brak zgody", "Brak daty", "Wygasła", "Błąd", or what remains: "04:59:59", "1d 02:03:00".
  std::string get_remaining_time(const std::string& slug);
  void cleanup_expired();
  // Stops the expiry sweep; the consents stay readable.
  void shutdown();

  // Asks the server's clock once and keeps its offset (what the sweep does before each run).
  void refresh_server_clock();
  // Now, by the server's clock when it has answered, else by the local clock.
  std::chrono::system_clock::time_point trusted_now() const;

 private:
  std::optional<std::chrono::system_clock::time_point> expiry_locked(const std::string& slug) const;
  void save_locked();

  Options options_;
  std::filesystem::path file_;
  net::HttpClient http_;
  mutable std::mutex mutex_;
  nlohmann::ordered_json approvals_ = nlohmann::ordered_json::object();
  // Server time minus local time, from the last answer of "/health"; none while it never answered.
  std::optional<std::chrono::system_clock::duration> server_offset_;
  std::atomic<bool> stopping_ = false;
  StoppableLoop sweep_;
};

// "{HH}:{MM}:{SS}", or "{days}d {HH}:{MM}:{SS}" from one whole day on; fractions are dropped.
std::string remaining_time_text(std::chrono::system_clock::duration remaining);

}  // namespace zorvex
