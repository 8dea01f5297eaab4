/*
 * Looks colours up with a linear scan, which suits a small table; of two entries with the same key
 * the first wins.
 */
#include "ui/kit/color_table.h"

#include <algorithm>
#include <cassert>

namespace zorvex::ui {

const ColorEntry* ColorTable::find(std::string_view key) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [key](const ColorEntry& entry) { return entry.key == key; });
  // The pointer leads into the caller's array, which the table only views and which must outlive
  // it.
  return it == entries_.end() ? nullptr : &*it;
}

std::string_view ColorTable::operator[](std::string_view key) const {
  const ColorEntry* entry = find(key);
  assert(entry != nullptr && "unknown colour key");
  return entry != nullptr ? entry->hex : fallback_;
}

bool ColorTable::contains(std::string_view key) const { return find(key) != nullptr; }

}  // namespace zorvex::ui
