#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zorvex::ui {

struct ColorEntry {
  std::string_view key;
  std::string_view hex;  // "#rrggbb"
};

// A fixed table from key to colour that keeps its given order.
class ColorTable {
 public:
  constexpr ColorTable(std::span<const ColorEntry> entries, std::string_view fallback)
      : entries_(entries), fallback_(fallback) {}

  // An unknown key is a programming error: debug builds stop on it, others get the fallback.
  std::string_view operator[](std::string_view key) const;
  bool contains(std::string_view key) const;

  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  const ColorEntry* find(std::string_view key) const;

  std::span<const ColorEntry> entries_;
  std::string_view fallback_;
};

}  // namespace zorvex::ui
