#pragma once

#include "core/stoppable_loop.h"
#include "core/task_group.h"
#include "media/radio_player.h"
#include "media/radio_station.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvex {

class AdultApprovedManager;
class RadioHost;

struct RadioStatus {
  bool is_playing = false;
  double volume = 1.0;  // a fraction
  std::string current_song;
  std::string current_artist;
  std::string current_station;  // its name, or "Unknown"
  std::string station_slug;
  std::string listener_id;
  bool has_adult_content = false;
  bool is_adult_approved = false;
};

// The internet radio: the station list ("/api/radios" merged with the built-in stations), one
// player, the now-playing text of the current station, the listener statistics sent to the
// radio server and the consent step for flagged stations.
//
// Playback operations (play, stop, toggle, switch_station, set_volume) and the consent step run
// on the UI thread and never wait for the network: the station list and the now-playing text
// are fetched on background threads, listener events are sent on short-lived ones, the pause
// between the two halves of a switch is a posted UI-thread call (ui::post). The song, the artist
// and the station state may be read from any thread.
//
// A stream that fails (the player's error), ends, or stays opening for OPENING_TIMEOUT returns
// the radio to stopped with a "stop" event and leaves a message for take_playback_problem().
class RadioManager {
 public:
  using Result = std::pair<bool, std::string>;

  static constexpr std::chrono::seconds STATIONS_TIMEOUT{10};
  static constexpr std::chrono::seconds METADATA_INTERVAL{5};
  static constexpr std::chrono::seconds METADATA_TIMEOUT{5};
  static constexpr std::chrono::seconds PING_INTERVAL{60};
  static constexpr std::chrono::seconds LISTENER_TIMEOUT{3};
  static constexpr std::chrono::milliseconds SWITCH_GAP{500};
  static constexpr std::chrono::seconds OPENING_TIMEOUT{15};
  static constexpr const char* NO_SONG = "Brak informacji";
  static constexpr const char* OFFLINE_SONG = "🔴 Stacja offline";

  struct Options {
    std::string api_url;           // the launcher server: "/api/radios"
    std::string radio_server_url;  // now-playing documents and listener events
    std::string stream_url;        // the plain-HTTP stream host of the first built-in station
    // The signed-in user's name; unset or empty: "Anonymous".
    std::function<std::optional<std::string>()> username;
    // Creates the player, or gives nothing with the reason (no libVLC).
    std::function<std::unique_ptr<RadioPlayer>(std::string& error)> make_player;
    std::chrono::milliseconds metadata_interval = METADATA_INTERVAL;
    std::chrono::milliseconds ping_interval = PING_INTERVAL;
    std::chrono::milliseconds switch_gap = SWITCH_GAP;
    std::chrono::milliseconds opening_timeout = OPENING_TIMEOUT;
  };

  RadioManager(AdultApprovedManager& approvals, Options options);
  ~RadioManager();
  RadioManager(const RadioManager&) = delete;
  RadioManager& operator=(const RadioManager&) = delete;

  // The main window; nullptr forgets it (before the window goes).
  void set_parent_master(RadioHost* window);

  StationList get_stations_list() const;
  std::vector<std::string> get_stations_slugs() const;
  // An empty record when the current slug is not in the list.
  RadioStation get_current_station() const;
  std::string get_station_url() const;
  // For the current station when `slug` is empty.
  StationFlags get_station_flags(const std::string& slug = {}) const;
  bool has_adult_content(const std::string& slug = {}) const;
  std::vector<std::string> get_warning_message(const std::string& slug = {}) const;
  bool is_adult_approved(const std::string& slug = {}) const;
  bool approve_adult_content(const std::string& slug = {});
  std::string get_remaining_approval_time(const std::string& slug = {}) const;

  void show_warning_dialog(const std::string& slug, const std::string& station_name,
                           std::function<void()> on_accept, std::function<void()> on_reject);

  Result switch_station(const std::string& slug, bool force = false);
  Result play();
  Result stop();
  Result toggle();
  void set_volume(double fraction);

  bool is_playing() const { return is_playing_.load(); }
  // Whether sound is coming: the player has opened the stream (Idle without a player).
  RadioPlayer::State player_state() const;
  int volume() const { return volume_.load(); }  // whole percent
  std::string get_current_song() const;
  std::string get_current_artist() const;
  RadioStatus get_status() const;
  const std::string& listener_id() const { return listener_id_; }
  // Why playback last ended on its own, once; nothing when it did not.
  std::optional<std::string> take_playback_problem();

  AdultApprovedManager& approvals() { return approvals_; }

  // Stops the poller and playback and releases libVLC. The stations stay readable.
  void shutdown();

 private:
  std::string slug_or_current(const std::string& slug) const;
  std::optional<RadioStation> find_station(const std::string& exact_slug) const;
  // A GET that shutdown() gives up.
  net::Response get(const std::string& url, std::chrono::seconds timeout);
  void load_stations();
  void fetch_metadata();
  void _switch_to(const std::string& slug);
  Result start_playback();
  void send_listener_event(const std::string& action);
  void on_player_state(RadioPlayer::State state, int generation);
  void playback_failed(const std::string& problem);

  AdultApprovedManager& approvals_;
  Options options_;
  std::string listener_id_;
  net::HttpClient http_;

  mutable std::mutex mutex_;  // the stations, the current slug, the song and artist, the problem
  StationList stations_;
  std::string current_slug_ = "station_1";
  std::string current_song_ = NO_SONG;
  std::string current_artist_;
  std::optional<std::string> problem_;

  std::atomic<bool> is_playing_ = false;
  std::atomic<int> volume_ = 100;
  std::atomic<bool> stopping_ = false;
  // Counts starts and stops, so a late report of the player or a late timer of an earlier
  // stream changes nothing.
  std::atomic<int> generation_ = 0;
  // UI thread only.
  RadioHost* host_ = nullptr;
  std::optional<std::string> pending_slug_;
  bool pending_play_ = false;
  int resume_token_ = 0;
  int resume_sequence_ = 0;
  // The player, once the worker that makes it has handed it over (making libVLC's takes a
  // while, and the program's start need not wait for it): player() takes it over at its first
  // use, waiting only if it is not made yet.
  RadioPlayer* player();
  std::unique_ptr<RadioPlayer> player_;
  std::future<std::unique_ptr<RadioPlayer>> player_made_;
  // Posted UI-thread calls of this manager run only while it exists and has not shut down.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::mutex outbox_mutex_;  // listener events not sent yet, oldest first
  std::deque<std::pair<std::string, nlohmann::ordered_json>> outbox_;
  bool sending_ = false;
  TaskGroup workers_;  // the station list's fetch
  TaskGroup senders_;  // listener events, sent in order on a short-lived thread
  StoppableLoop metadata_poller_;
  StoppableLoop pings_;  // one at a time, ended by stop()
};

// A listener event, keys in the radio server's order.
nlohmann::ordered_json listener_event(int station_id, const std::string& listener_id,
                                      const std::string& username, const std::string& action,
                                      const std::string& window_title,
                                      const std::string& timestamp);

}  // namespace zorvex
