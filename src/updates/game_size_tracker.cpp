/*
 * Keeps one size record per game in a vector and writes the whole of it to a JSON file keyed by
 * game id. The constructor loads the file; saving or clearing then changes the vector and rewrites
 * the file under one lock. The readers take the same lock and hand out copies. A file that cannot
 * be read or written is reported on the console, and the tracker goes on with what it has in
 * memory.
 */
#include "updates/game_size_tracker.h"

#include "core/console.h"
#include "core/folder_size.h"
#include "core/json_file.h"
#include "core/time_text.h"

#include <algorithm>
#include <cmath>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;

std::string text_of(const Json& object, const char* key) {
  // A value of another type is taken as its JSON text, so a version stored as the number 1.5 reads
  // as "1.5".
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

template <typename Number>
Number number_of(const Json& object, const char* key) {
  const auto it = object.find(key);
  // A negative number counts as absent. The sign is tested on a double, before the conversion to
  // an unsigned size_bytes could turn -1 into a huge value.
  return it != object.end() && it->is_number() && it->get<double>() >= 0 ? it->get<Number>()
                                                                         : Number{};
}

// The game's record among `records`, or null.
template <typename Records>
auto* find_record(Records& records, std::string_view game_id) {
  // The result points into the vector, so it may be used only under lock_ and until the vector
  // changes.
  const auto it = std::find_if(records.begin(), records.end(),
                               [&](const GameSizeRecord& r) { return r.game_id == game_id; });
  return it == records.end() ? nullptr : &*it;
}

}  // namespace

Json GameSizeRecord::to_json() const {
  return {{"game_id", game_id},       {"game_name", game_name}, {"install_path", install_path},
          {"version", version},       {"size_mb", size_mb},     {"size_bytes", size_bytes},
          {"last_check", last_check}};
}

std::optional<GameSizeRecord> GameSizeRecord::from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  return GameSizeRecord{text_of(value, "game_id"),
                        text_of(value, "game_name"),
                        text_of(value, "install_path"),
                        text_of(value, "version"),
                        number_of<double>(value, "size_mb"),
                        number_of<std::uintmax_t>(value, "size_bytes"),
                        text_of(value, "last_check")};
}

GameSizeTracker::GameSizeTracker(std::filesystem::path file, Clock& clock)
    : file_(std::move(file)), clock_(clock) {
  load();
  console::print("✅ GameSizeTracker zainicjalizowany ({} gier)", sizes_.size());
}

void GameSizeTracker::load() {
  // Runs from the constructor, before another thread can know the object, hence without lock_. A
  // missing file is an ordinary first start and goes unreported.
  const JsonRead read = read_json_file(file_);
  if (read.missing) return;
  if (!read.ok || !read.value.is_object()) {
    console::print("⚠️ Błąd ładowania rozmiarów: {}",
                   read.ok ? "plik nie zawiera obiektu JSON" : read.error);
    return;
  }
  for (const auto& [id, value] : read.value.items())
    if (auto record = GameSizeRecord::from_json(value)) {
      record->game_id = id;  // the key names the game, whatever the record says
      sizes_.push_back(std::move(*record));
    }
  console::print("📁 Załadowano {} rozmiarów gier", sizes_.size());
}

std::optional<GameSizeRecord> GameSizeTracker::get_game_size(const std::string& game_id) const {
  std::lock_guard lock(lock_);
  const GameSizeRecord* record = find_record(sizes_, game_id);
  return record ? std::optional(*record) : std::nullopt;
}

std::vector<GameSizeRecord> GameSizeTracker::get_all_sizes() const {
  std::lock_guard lock(lock_);
  return sizes_;
}

void GameSizeTracker::save_game_size(const std::string& game_id, const std::string& game_name,
                                     const std::filesystem::path& install_path,
                                     const std::string& version, double size_mb) {
  // Walking the folder may take long, so the record is built before the lock is taken. size_mb is
  // the caller's figure; only size_bytes is measured here.
  GameSizeRecord record{game_id,  game_name, install_path.string(), version,
                        size_mb,  folder_size_bytes(install_path),   iso_local(clock_.now())};
  {
    std::lock_guard lock(lock_);
    if (auto* known = find_record(sizes_, game_id))
      *known = std::move(record);
    else
      sizes_.push_back(std::move(record));
    write_locked();
  }
  console::print("📦 Zapamiętano rozmiar {}: {:.0f} MB", game_name, size_mb);
}

bool GameSizeTracker::check_size_changed(const std::string& game_id,
                                         double server_size_mb) const {
  std::lock_guard lock(lock_);
  const GameSizeRecord* record = find_record(sizes_, game_id);
  // A recorded size of 0 would divide by zero below; written as !(x > 0), the test turns away NaN
  // as well.
  if (!record || !(record->size_mb > 0) || !(server_size_mb > 0)) return false;
  const double local = record->size_mb;
  const double difference = std::fabs(server_size_mb - local);
  const double percent = difference / local * 100;
  // Passing one limit is enough: 100 to 106 is 6%, changed; 2000 to 2060 is 3% but 60 MiB,
  // changed; 1000 to 1050 only reaches both limits, unchanged.
  if (percent <= CHANGE_PERCENT && difference <= CHANGE_MB) return false;
  console::print("🔄 Wykryto zmianę rozmiaru {}: {:.0f}MB → {:.0f}MB ({:.1f}%)",
                 record->game_name.empty() ? game_id : record->game_name, local, server_size_mb,
                 percent);
  return true;
}

double GameSizeTracker::get_local_size_mb(const std::string& game_id) const {
  std::lock_guard lock(lock_);
  const GameSizeRecord* record = find_record(sizes_, game_id);
  return record ? record->size_mb : 0;
}

std::string GameSizeTracker::get_stored_version(const std::string& game_id) const {
  std::lock_guard lock(lock_);
  const GameSizeRecord* record = find_record(sizes_, game_id);
  // The default covers a missing record only; a record with an empty version returns the empty
  // text.
  return record ? record->version : "1.0";
}

void GameSizeTracker::clear() {
  {
    std::lock_guard lock(lock_);
    sizes_.clear();
    write_locked();
  }
  console::print("🗑️ Wyczyszczono rozmiary gier");
}

// The caller must hold lock_: the loop reads sizes_, and locking again here would deadlock.
void GameSizeTracker::write_locked() const {
  Json all = Json::object();
  for (const GameSizeRecord& record : sizes_) all[record.game_id] = record.to_json();
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  if (const FileResult written = write_json_atomic(file_, all); !written.ok)
    console::print("⚠️ Błąd zapisu rozmiarów: {}", written.error);
}

}  // namespace zorvex
