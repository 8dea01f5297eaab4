#pragma once

#include "media/discord_ipc_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace zorvex::media {

struct PresenceButton {
  std::string label;
  std::string url;
};

// What the user is doing in the launcher, on their Discord profile. The calls come from the UI
// thread and only queue their request: one worker of this object talks to Discord, each exchange
// bounded by its time-out, so a slow or vanished Discord never holds up the window. A newer
// activity replaces one still waiting to be sent. Without Discord every call is a silent no-op
// beyond its console line.
class DiscordRichPresence {
 public:
  static constexpr std::string_view LARGE_IMAGE = "zorvex_logo";
  static constexpr std::string_view SMALL_IMAGE_GAME = "game_icon";
  static constexpr std::string_view SMALL_IMAGE_IDLE = "zorvex_icon";
  // Discord refuses longer texts; longer ones are cut on a character boundary.
  static constexpr std::size_t MAX_TEXT_BYTES = 128;

  struct Options {
    std::string client_id;     // the deployment's discord_client_id
    std::string launcher_url;  // the deployment's launcher_url; the default button needs http(s)
    DiscordIpcClient::Options ipc;
    // Seconds since the epoch, for the elapsed-time stamp.
    std::function<std::int64_t()> now_seconds;
    bool connect_at_start = true;
  };

  explicit DiscordRichPresence(Options options);
  // Sends what is still queued (each within its time-out), then ends the worker.
  ~DiscordRichPresence();
  DiscordRichPresence(const DiscordRichPresence&) = delete;
  DiscordRichPresence& operator=(const DiscordRichPresence&) = delete;

  // Opens a new connection (closing the one before).
  void connect();
  void update_presence(std::optional<std::string> game_name = std::nullopt,
                       std::string state = {}, std::string details = {},
                       std::optional<std::string> large_image = std::nullopt,
                       std::optional<std::string> small_image = std::nullopt,
                       std::optional<std::vector<PresenceButton>> buttons = std::nullopt);
  void set_browsing_store();
  void set_browsing_library();
  void set_playing_game(const std::string& game_name);
  void set_idle();
  void set_in_chat(std::optional<std::string> friend_name = std::nullopt);
  void clear_presence();
  void disconnect();

  bool is_connected() const { return connected_; }
  std::optional<std::string> current_game() const;

  // Waits until the worker has handled everything queued so far.
  void wait_until_idle();

 private:
  struct Connect {};
  struct Update {
    std::optional<std::string> game_name;
    std::string state;
    std::string details;
    std::optional<std::string> large_image;
    std::optional<std::string> small_image;
    std::optional<std::vector<PresenceButton>> buttons;
    // When the game shown changes, the clock starts at `called_at`; `restart_clock` forces it,
    // for an update that replaced an unsent one of another game.
    std::int64_t called_at = 0;
    bool restart_clock = false;
  };
  struct Clear {};
  struct Disconnect {};
  using Command = std::variant<Connect, Update, Clear, Disconnect>;

  void enqueue(Command command);
  void run();
  void handle(Connect&);
  void handle(Update& update);
  void handle(Clear&);
  void handle(Disconnect&);
  nlohmann::json activity_for(const Update& update) const;

  Options options_;

  std::mutex queue_lock_;
  std::condition_variable queue_changed_;
  std::deque<Command> queue_;
  bool busy_ = false;
  bool stopping_ = false;

  // The worker's own; current_game_ is read by current_game() too, under state_lock_.
  std::unique_ptr<DiscordIpcClient> rpc_;
  std::atomic<bool> connected_ = false;
  mutable std::mutex state_lock_;
  std::optional<std::string> current_game_;
  std::optional<std::int64_t> start_time_;

  std::thread worker_;  // last: started once everything it uses exists
};

}  // namespace zorvex::media
