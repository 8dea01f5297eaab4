/*
 * Keeps the registry of installed games in one JSON file that two writers share. A change takes
 * the process-wide lock, reads the whole object, alters some keys and writes the object back, so
 * keys of the other writer survive. Reading alone takes no lock and fills absent keys from the
 * defaults, while repair puts those defaults into the file itself. Totals are derived from the
 * game entries at each recorded game.
 */
#include "install/sys_bic_registry.h"

#include "core/console.h"
#include "core/set_aside.h"

#include <cmath>

namespace zorvex {
namespace {

double round2(double value) { return std::round(value * 100) / 100; }

// The file as an object, or nothing when it is missing or is not a readable JSON object.
std::optional<nlohmann::ordered_json> read_object(const std::filesystem::path& file) {
  JsonRead read = read_json_file(file);
  if (!read.ok || !read.value.is_object()) return std::nullopt;
  return std::move(read.value);
}

}  // namespace

SysBicRegistry::SysBicRegistry(std::filesystem::path file) : file_(std::move(file)) {}

// One static mutex serves all instances, since separate objects may name the same file. read() and
// write() don't take it: it is not recursive, and the methods that call them already hold it.
std::mutex& SysBicRegistry::lock() {
  static std::mutex registry_lock;
  return registry_lock;
}

const nlohmann::ordered_json& SysBicRegistry::defaults() {
  static const nlohmann::ordered_json values = {
      {"games", nlohmann::ordered_json::object()},
      {"last_update", nullptr},
      {"total_games", 0},
      {"total_size_mb", 0},
  };
  return values;
}

nlohmann::ordered_json SysBicRegistry::read() const {
  nlohmann::ordered_json registry = defaults();
  // Stored values win over the defaults, and keys the defaults don't know are kept, so a later
  // write returns them to the file.
  if (const auto stored = read_object(file_))
    for (const auto& [key, value] : stored->items()) registry[key] = value;
  return registry;
}

FileResult SysBicRegistry::repair(SystemTime now) const {
  std::lock_guard guard(lock());
  JsonRead read = read_json_file(file_);
  // A missing file is told apart from a damaged one, as there is nothing to set aside.
  if (read.missing) return write(defaults());
  if (!read.ok || !read.value.is_object()) {
    // Whatever is in it may still matter to someone: out of the way, not gone.
    const SetAside kept = set_aside_damaged(file_, now);
    if (kept.ok)
      console::print("⚠️ Nieczytelny plik {} - zachowano go jako {}, tworzę nowy",
                     file_.filename().string(), kept.moved_to.filename().string());
    else
      console::print("⚠️ Nieczytelny plik {} - {}", file_.filename().string(), kept.error);
    return write(defaults());
  }
  auto stored = std::optional<nlohmann::ordered_json>(std::move(read.value));
  bool added = false;
  for (const auto& [key, value] : defaults().items()) {
    if (stored->contains(key)) continue;
    (*stored)[key] = value;
    added = true;
  }
  // A file that already has every default key is not written again.
  return added ? write(*stored) : FileResult{true, {}};
}

FileResult SysBicRegistry::record_game(const InstalledGameEntry& entry,
                                       const std::string& now) const {
  std::lock_guard guard(lock());
  nlohmann::ordered_json registry = read();
  nlohmann::ordered_json& games = registry["games"];
  // A stored "games" of another type, such as null, would not take an entry by id, so it is
  // replaced by an empty object.
  if (!games.is_object()) games = nlohmann::ordered_json::object();
  games[entry.game_id] = {
      {"game_id", entry.game_id},           {"game_name", entry.game_name},
      {"install_path", entry.install_path}, {"version", entry.version},
      {"size_mb", round2(entry.size_mb)},   {"installed_at", entry.installed_at},
      {"last_updated", entry.installed_at},
  };
  // Summed anew from the entries rather than added to the old total, so a game recorded again is
  // not counted twice: 100 MB replaced by 120 MB adds 20. An entry without a numeric size adds
  // nothing here but still counts in total_games.
  double total_mb = 0;
  for (const auto& [id, game] : games.items())
    if (game.is_object() && game.contains("size_mb") && game["size_mb"].is_number())
      total_mb += game["size_mb"].get<double>();
  registry["total_games"] = games.size();
  registry["total_size_mb"] = round2(total_mb);
  registry["last_update"] = now;
  return write(registry);
}

FileResult SysBicRegistry::merge_keys(const nlohmann::ordered_json& keys) const {
  std::lock_guard guard(lock());
  // Uses the bare file content, not read(), so that this write adds no default keys. Each given
  // key replaces the stored value whole; nested objects are not merged.
  nlohmann::ordered_json registry = read_object(file_).value_or(nlohmann::ordered_json::object());
  for (const auto& [key, value] : keys.items()) registry[key] = value;
  return write(registry);
}

FileResult SysBicRegistry::write(const nlohmann::ordered_json& registry) const {
  // The temporary twin of SYS-BIC.json is SYS-BIC.tmp beside it.
  return write_json_atomic(file_, registry);
}

}  // namespace zorvex
