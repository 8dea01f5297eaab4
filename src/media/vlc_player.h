#pragma once

#include "media/radio_player.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_event_t;

namespace zorvex {

// One libVLC instance and one media player on it. Each stream is opened with the launcher's
// buffering (1000 ms network, 500 ms live caching).
class VlcPlayer final : public RadioPlayer {
 public:
  static constexpr const char* NETWORK_CACHING = "network-caching=1000";
  static constexpr const char* LIVE_CACHING = "live-caching=500";

  // Empty with the reason in `error` when libVLC cannot start (no library, no plugins).
  // `arguments` go to libVLC itself (tests pass "--aout=dummy").
  static std::unique_ptr<VlcPlayer> create(const std::vector<std::string>& arguments,
                                           std::string& error);
  ~VlcPlayer() override;

  void set_listener(Listener listener) override;
  std::pair<bool, std::string> start(const std::string& url, int volume) override;
  void stop() override;
  void set_volume(int volume) override;
  State state() const override;

 private:
  VlcPlayer(libvlc_instance_t* instance, libvlc_media_player_t* player);
  static void on_event(const libvlc_event_t* event, void* self);
  void report(State state);

  libvlc_instance_t* instance_;
  libvlc_media_player_t* player_;
  std::mutex listener_mutex_;
  Listener listener_;
};

}  // namespace zorvex
