/*
 * Reads and writes on/off settings as "1" and "0" and keeps the running parts in step with them.
 * `stored_on` and `store` turn a `DatabaseError` into a console line, so their callers carry on
 * with a default or the old state. Callbacks for parts that may be absent are tested before use.
 */
#include "app/settings/settings_controller.h"

#include "core/console.h"
#include "install/speed_limit_setting.h"
#include "storage/database.h"
#include "ui/chrome/star_background.h"

namespace zorvex {
namespace {

constexpr std::string_view HTTP_NOTIFICATIONS = "http_notifications";

}  // namespace

// Only the exact text "1" counts as on. When the read fails, `default_value` decides.
bool SettingsController::stored_on(std::string_view key, std::string_view default_value) {
  try {
    return options_.db.get_setting(key, default_value) == "1";
  } catch (const DatabaseError& e) {
    console::print("⚠️ Nie można odczytać ustawienia {}: {}", key, e.what());
    return default_value == "1";
  }
}

bool SettingsController::store(std::string_view key, bool on) {
  try {
    options_.db.set_setting(key, on ? "1" : "0");
    return true;
  } catch (const DatabaseError& e) {
    console::print("❌ Nie można zapisać ustawienia {}: {}", key, e.what());
    return false;
  }
}

bool SettingsController::shown_setting(const std::string& key) {
  if (const auto found = _settings_cache.find(key); found != _settings_cache.end())
    return found->second;
  const bool on = stored_on(key, "0");
  _settings_cache[key] = on;
  return on;
}

// Starts from the database, not from `_settings_cache`, so the flip applies to what is really
// stored. With "0" stored, a successful write answers true; a failed one answers false, and the
// cache keeps that too.
bool SettingsController::toggle_setting(const std::string& key) {
  const bool was_on = stored_on(key, "0");
  const bool on = store(key, !was_on) ? !was_on : was_on;
  _settings_cache[key] = on;
  if (key == HTTP_NOTIFICATIONS) follow_poller(on);
  return on;
}

// Acts only when the poller's state differs from `on`. `running` alone is tested for being set, so
// `start` and `stop` must be set along with it.
void SettingsController::follow_poller(bool on) {
  const Poller& poller = options_.poller;
  if (!poller.running) return;
  if (on && !poller.running()) poller.start();
  else if (!on && poller.running()) poller.stop();
}

bool SettingsController::background_animation_shown() {
  return stored_on("background_animation", "1");
}

bool SettingsController::toggle_background_animation() {
  ui::StarBackground* background = options_.background ? options_.background() : nullptr;
  if (background != nullptr) {
    const bool on = background->toggle();
    store("background_animation", on);
    return on;
  }
  // The background is gone once the main interface stands: the choice counts from the next
  // start.
  const bool was_on = background_animation_shown();
  return store("background_animation", !was_on) ? !was_on : was_on;
}

bool SettingsController::sound_effects_shown() {
  // A sound manager's own state wins over the stored one.
  if (options_.sounds.enabled) return options_.sounds.enabled();
  return stored_on("sound_enabled", "1");
}

void SettingsController::_toggle_sound_settings(bool on) {
  if (options_.sounds.set_enabled) options_.sounds.set_enabled(on);
  store("sound_enabled", on);
}

double SettingsController::download_speed_limit() const {
  return options_.speed_limit.current ? options_.speed_limit.current() : 0;
}

bool SettingsController::set_download_speed_limit(double mb) {
  // Stored first, so a limit that the database refuses is not applied.
  if (!store_speed_limit_mb(options_.db, mb)) return false;
  if (options_.speed_limit.apply) options_.speed_limit.apply(mb);
  return true;
}

}  // namespace zorvex
