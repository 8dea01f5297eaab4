/*
 * Turns JSON library objects into entries and back. library_list hands each object to
 * library_entry, which keeps an entry's defaults where a field is missing or mistyped, and shares
 * the result as a read-only list. library_json writes the same keys that library_entry reads, so a
 * stored list loads by the same path as a server answer.
 */
#include "client/library_entry.h"

#include <utility>

namespace zorvex {

bool LibraryEntry::operator==(const LibraryEntry& other) const {
  // The last test compares only whether each side has details, so past this point both have them
  // or neither does, and the dereferences below never meet a null.
  if (game_id != other.game_id || installed != other.installed ||
      install_path != other.install_path || !details != !other.details)
    return false;
  // Entries sharing one record are equal without comparing its contents.
  return !details || details == other.details || *details == *other.details;
}

LibraryEntry library_entry(const nlohmann::ordered_json& object) {
  LibraryEntry entry;
  if (!object.is_object()) return entry;
  if (const auto id = object.find("gameId"); id != object.end() && !id->is_null())
    entry.game_id = id->is_string() ? id->get<std::string>() : id->dump();
  if (const auto installed = object.find("installed"); installed != object.end())
    entry.installed = installed->is_boolean() && installed->get<bool>();
  if (const auto path = object.find("installPath"); path != object.end() && path->is_string())
    entry.install_path = path->get<std::string>();
  // An empty `gameDetails` counts as none, so details stay null instead of holding a record of
  // defaults alone.
  if (const auto details = object.find("gameDetails");
      details != object.end() && details->is_object() && !details->empty())
    entry.details = std::make_shared<const GameRecord>(GameRecord::normalised(*details));
  return entry;
}

LibraryList library_list(const nlohmann::ordered_json& array) {
  std::vector<LibraryEntry> entries;
  if (array.is_array()) {
    entries.reserve(array.size());
    for (const auto& object : array)
      if (object.is_object()) entries.push_back(library_entry(object));
  }
  return std::make_shared<const std::vector<LibraryEntry>>(std::move(entries));
}

nlohmann::ordered_json library_json(const std::vector<LibraryEntry>& entries) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const LibraryEntry& entry : entries) {
    // An empty path is written as null, which library_entry reads back as empty.
    nlohmann::ordered_json object = {
        {"gameId", entry.game_id},
        {"installed", entry.installed},
        {"installPath", entry.install_path.empty() ? nlohmann::ordered_json(nullptr)
                                                   : nlohmann::ordered_json(entry.install_path)}};
    if (entry.details) object["gameDetails"] = entry.details->to_json();
    array.push_back(std::move(object));
  }
  return array;
}

}  // namespace zorvex
