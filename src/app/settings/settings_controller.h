#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zorvex {

class Database;

namespace ui {
class StarBackground;
}  // namespace ui

// What the settings view's switches and check boxes change: "0"/"1" settings in the database,
// the animated background, the interface sounds and the notification poller. A subsystem that
// is not there (no sound manager, no poller yet) still has its setting stored, so the choice
// holds once it is. A setting that cannot be stored costs a console line and keeps its old
// state.
class SettingsController {
 public:
  // The interface sounds; both unset while the window has no sound manager.
  struct Sounds {
    std::function<bool()> enabled;
    std::function<void(bool on)> set_enabled;
  };
  // The notification poller; unset while the window has none to start.
  struct Poller {
    std::function<bool()> running;
    std::function<void()> start;
    std::function<void()> stop;
  };
  // The download manager's speed limit in MB/s (0: none); unset while there is none.
  struct SpeedLimit {
    std::function<double()> current;
    std::function<void(double mb)> apply;
  };
  struct Options {
    Database& db;
    // The window's animated background while it exists, else null.
    std::function<ui::StarBackground*()> background;
    Sounds sounds;
    Poller poller;
    SpeedLimit speed_limit = {};
  };

  explicit SettingsController(Options options) : options_(std::move(options)) {}

  // What a check box for `key` shows: what it showed last in this window, or the first time
  // whether the stored setting is "1". The answer is remembered.
  bool shown_setting(const std::string& key);
  // Flips a "0"/"1" setting (missing counts as "0") and answers the new state;
  // `http_notifications` also starts or stops the poller.
  bool toggle_setting(const std::string& key);

  // Whether the background switch shows on: the stored `background_animation`, "1" by default.
  bool background_animation_shown();
  // Flips the animated background when the window still has it, else the stored preference,
  // and answers the new state.
  bool toggle_background_animation();

  // Whether the sounds switch shows on: the sound manager's state, or the stored `sound_enabled`
  // without one.
  bool sound_effects_shown();
  void _toggle_sound_settings(bool on);

  // The download speed limit in force, in MB/s (0: none).
  double download_speed_limit() const;
  // Stores the limit and puts it in force at once; false, with a console line, when the
  // database refuses it (the limit in force stays).
  bool set_download_speed_limit(double mb);

  const std::map<std::string, bool, std::less<>>& settings_cache() const {
    return _settings_cache;
  }

 private:
  bool stored_on(std::string_view key, std::string_view default_value);
  bool store(std::string_view key, bool on);
  void follow_poller(bool on);

  Options options_;
  std::map<std::string, bool, std::less<>> _settings_cache;
};

}  // namespace zorvex
