#include "client/game_record.h"

#include "core/digest.h"
#include "core/text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace zorvex {
namespace {

const nlohmann::ordered_json& record_defaults() {
  static const nlohmann::ordered_json defaults = {
      {"id", ""},
      {"name", "Unknown"},
      {"icon", "🎮"},
      {"description", "Brak opisu"},
      {"developer", "Nieznany"},
      {"publisher", ""},
      {"genre", "Nieznany"},
      {"version", "1.0"},
      {"price", 0},
      {"size", "Nieznany"},
      {"size_mb", 0},
      {"releaseDate", "Brak"},
      {"rating", "Brak oceny"},
      {"pegi", 12},
      {"language", "Polski/Angielski"},
      {"screenshots", nlohmann::ordered_json::array()},
      {"color", ""},
      {"downloadUrl", ""},
      {"changelog", ""},
  };
  return defaults;
}

std::optional<double> parse_double(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> as_double(const nlohmann::ordered_json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_string()) return parse_double(value.get_ref<const std::string&>());
  return std::nullopt;
}

// Whole-number reading of pegi: numbers are truncated, text must be a whole number.
std::optional<long long> as_whole(const nlohmann::ordered_json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_string()) {
    std::string_view text = value.get_ref<const std::string&>();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long whole = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return whole;
  }
  return std::nullopt;
}

// A price the store can show; anything else reads as free, as a price that is no number does.
double readable_price(std::optional<double> price) {
  return price && std::isfinite(*price) && *price >= 0 && *price <= MAX_READABLE_PRICE ? *price : 0.0;
}

bool is_empty_value(const nlohmann::ordered_json& value) {
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

}  // namespace

GameRecord GameRecord::normalised(const nlohmann::ordered_json& server_entry) {
  nlohmann::ordered_json data = record_defaults();
  for (const auto& [key, value] : server_entry.items()) data[key] = value;

  data["price"] = readable_price(as_double(data["price"]));
  const auto pegi = as_whole(data["pegi"]);
  data["pegi"] = pegi ? *pegi : 12;
  if (is_empty_value(data["color"])) {
    const auto& name = data["name"];
    data["color"] = generated_color(name.is_string() ? name.get_ref<const std::string&>() : "");
  }
  if (is_empty_value(data["publisher"])) data["publisher"] = data["developer"];
  return GameRecord(std::move(data));
}

std::string GameRecord::id() const { return raw_text("id", ""); }

double GameRecord::price() const {
  const auto it = data_.find("price");
  return it == data_.end() ? 0.0 : readable_price(as_double(*it));
}

int GameRecord::pegi() const {
  const auto whole = as_whole(data_.value("pegi", nlohmann::ordered_json(12)));
  if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min())
    return 12;
  return static_cast<int>(*whole);
}

std::vector<std::string> GameRecord::screenshots() const {
  std::vector<std::string> urls;
  const auto it = data_.find("screenshots");
  if (it == data_.end() || !it->is_array()) return urls;
  for (const auto& url : *it)
    if (url.is_string() && !url.get_ref<const std::string&>().empty()) urls.push_back(url);
  return urls;
}

bool GameRecord::has(std::string_view field) const {
  return data_.contains(std::string(field));
}

std::string GameRecord::text(std::string_view field, std::string_view fallback) const {
  return without_bidi_controls(raw_text(field, fallback));
}

std::string GameRecord::raw_text(std::string_view field, std::string_view fallback) const {
  const auto it = data_.find(std::string(field));
  if (it == data_.end() || it->is_null()) return std::string(fallback);
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_float()) {
    // Whole floating values read like Python's str(): 7.0 -> "7.0".
    const double d = it->get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16)
      return fmt::format("{}.0", static_cast<long long>(d));
  }
  return it->dump();
}

double GameRecord::number(std::string_view field, double fallback) const {
  const auto it = data_.find(std::string(field));
  if (it == data_.end()) return fallback;
  return as_double(*it).value_or(fallback);
}

std::string generated_color(std::string_view name) {
  if (name.empty()) return "#7c4dff";
  return fmt::format("#{}", md5_hex(name).substr(0, 6));
}

void Catalogue::put(GamePtr game) {
  const std::string id = game->id();
  if (const auto it = index_.find(id); it != index_.end()) {
    games_[it->second] = std::move(game);
    return;
  }
  index_.emplace(id, games_.size());
  games_.push_back(std::move(game));
}

GamePtr Catalogue::find(std::string_view id) const {
  const auto it = index_.find(std::string(id));
  return it == index_.end() ? nullptr : games_[it->second];
}

}  // namespace zorvex
