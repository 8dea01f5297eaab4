/*
 * Keeps headers in a vector in the order their names were first set, found by a linear search that
 * ignores case. Entries come in through set, which replaces a value in place, so names stay unique
 * and merging can build on it.
 */
#include "net/http_client.h"

#include <algorithm>

namespace zorvex::net {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  // Folds ASCII letters only, so the result does not depend on the locale.
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}

}  // namespace

HeaderMap::HeaderMap(std::initializer_list<std::pair<std::string, std::string>> items) {
  for (const auto& [name, value] : items) set(name, value);
}

void HeaderMap::set(std::string name, std::string value) {
  for (auto& item : items_) {
    if (same_name(item.first, name)) {
      // The name keeps its first spelling and its position.
      item.second = std::move(value);
      return;
    }
  }
  items_.emplace_back(std::move(name), std::move(value));
}

void HeaderMap::remove(std::string_view name) {
  std::erase_if(items_, [&](const auto& item) { return same_name(item.first, name); });
}

std::optional<std::string> HeaderMap::get(std::string_view name) const {
  for (const auto& item : items_) {
    if (same_name(item.first, name)) return item.second;
  }
  return std::nullopt;
}

HeaderMap HeaderMap::over(const HeaderMap& base) const {
  // Names in `base` keep their order; new ones follow.
  HeaderMap merged = base;
  for (const auto& [name, value] : items_) merged.set(name, value);
  return merged;
}

}  // namespace zorvex::net
