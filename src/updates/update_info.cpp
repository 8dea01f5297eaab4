/*
 * Builds the JSON record of an update check and reads single values back out of it. `found` fills
 * the record from the catalogue's entry, while the readers look keys up through `member`, so a
 * missing key or a non-object ends in a fallback. No state is kept between calls.
 */
#include "updates/update_info.h"

#include <fmt/format.h>

namespace zorvex::update_info {
namespace {

const char* const DOWNLOAD_FIELDS[] = {"downloadUrl", "download_url", "fileUrl", "file_url"};

// The first non-empty field in list order wins. Without one the value is JSON null, which
// `as_text` later turns into the reader's fallback.
Record download_url(const GameRecord& game) {
  for (const char* field : DOWNLOAD_FIELDS)
    if (std::string url = game.text(field); !url.empty()) return url;
  return nullptr;
}

// The pointer leads into `object` and holds only while that record lives unchanged.
const Record* member(const Record& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string as_text(const Record* value, std::string_view fallback) {
  if (!value || value->is_null()) return std::string(fallback);
  // A non-string comes back as its JSON text, so an id of 42 gives "42"; a string skips dump(),
  // which would add quotes.
  return value->is_string() ? value->get<std::string>() : value->dump();
}

}  // namespace

Record none() { return {{"has_update", false}}; }

Record found(const GameRecord& game, const std::string& current_version, double current_size_mb,
             bool newer_version, bool size_changed) {
  const double new_size_mb = game.number("size_mb", 0);
  const std::string changelog = game.changelog();
  // With both flags false this still picks REASON_SIZE, so the caller needs at least one set.
  const std::string_view reason = newer_version && size_changed ? REASON_BOTH
                                  : newer_version               ? REASON_VERSION
                                                                : REASON_SIZE;
  // A size of 1350.4 stays exact in "new_size_mb" and reads "1350 MB" in "size"; 0 reads
  // "Nieznany".
  return {{"has_update", true},
          {"current_version", current_version},
          {"new_version", game.text("version", "1.0")},
          {"current_size_mb", current_size_mb},
          {"new_size_mb", new_size_mb},
          {"download_url", download_url(game)},
          {"game_data", game.json()},
          {"size", new_size_mb != 0 ? fmt::format("{:.0f} MB", new_size_mb) : "Nieznany"},
          // A record the catalogue normalised holds an empty changelog when the server sent none.
          {"changelog", changelog.empty() ? "Brak informacji" : changelog},
          {"update_reason", reason}};
}

bool has_update(const Record& info) {
  const Record* value = member(info, "has_update");
  return value && value->is_boolean() && value->get<bool>();
}

std::string text(const Record& info, std::string_view key, std::string_view fallback) {
  return as_text(member(info, key), fallback);
}

double number(const Record& info, std::string_view key) {
  const Record* value = member(info, key);
  // A size stored as the string "150" gives 0, just like an absent key.
  return value && value->is_number() ? value->get<double>() : 0;
}

std::string game_id(const Record& info) {
  const Record* data = member(info, "game_data");
  return data ? as_text(member(*data, "id"), "") : std::string();
}

std::string game_name(const Record& info, std::string_view fallback) {
  const Record* data = member(info, "game_data");
  return data ? as_text(member(*data, "name"), fallback) : std::string(fallback);
}

}  // namespace zorvex::update_info
