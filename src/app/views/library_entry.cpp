/*
 * Reads single fields from a server library entry, answering with an empty value, false or null
 * when the entry or the field has the wrong shape, so callers need no checks of their own.
 */
#include "app/views/library_entry.h"

#include <memory>

namespace zorvex {

std::string entry_game_id(const LibraryEntry& entry) {
  if (!entry.is_object()) return {};
  const auto it = entry.find("gameId");
  if (it == entry.end() || it->is_null()) return {};
  // A string is taken directly because dump() would put quotes around it.
  return it->is_string() ? it->get<std::string>() : it->dump();
}

bool entry_installed(const LibraryEntry& entry) {
  if (!entry.is_object()) return false;
  const auto it = entry.find("installed");
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

std::string entry_install_path(const LibraryEntry& entry) {
  if (!entry.is_object()) return {};
  const auto it = entry.find("installPath");
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

GamePtr entry_details(const LibraryEntry& entry) {
  if (!entry.is_object()) return nullptr;
  const auto it = entry.find("gameDetails");
  if (it == entry.end() || !it->is_object() || it->empty()) return nullptr;
  // Builds a record of its own, so it stays valid after the entry is gone.
  return std::make_shared<const GameRecord>(GameRecord::normalised(*it));
}

}  // namespace zorvex
