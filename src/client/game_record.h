#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorvex {

// One catalogue entry: the server's object with every known field the server left out filled
// with its default. Fields the launcher does not know stay as the server sent them.
class GameRecord {
 public:
  explicit GameRecord(nlohmann::ordered_json data) : data_(std::move(data)) {}

  // Builds a record from a server entry: defaults merged under the server's fields, then price
  // as a number (0 when not convertible), pegi as a whole number (12), an empty colour replaced
  // by the name's generated colour, an empty publisher by the developer.
  static GameRecord normalised(const nlohmann::ordered_json& server_entry);

  const nlohmann::ordered_json& json() const { return data_; }

  std::string id() const;  // the text form of `id` ("7" for the number 7), exactly as sent
  std::string name() const { return text("name"); }
  std::string icon() const { return text("icon"); }
  std::string description() const { return text("description"); }
  std::string developer() const { return text("developer"); }
  std::string publisher() const { return text("publisher"); }
  std::string genre() const { return text("genre"); }
  std::string version() const { return text("version"); }
  std::string size() const { return text("size"); }
  std::string release_date() const { return text("releaseDate"); }
  std::string rating() const { return text("rating"); }
  std::string language() const { return text("language"); }
  std::string color() const { return text("color"); }
  std::string changelog() const { return text("changelog"); }
  // The price in złoty; 0 (free) for a price no shop would ask: below zero or beyond
  // MAX_READABLE_PRICE, as for one that is not a number.
  double price() const;
  double size_mb() const { return number("size_mb"); }
  int pegi() const;
  std::vector<std::string> screenshots() const;

  bool has(std::string_view field) const;
  // A field as display text: strings as they are but without the controls that reverse their
  // order on screen, numbers and booleans in their JSON form, null or absent as `fallback`.
  std::string text(std::string_view field, std::string_view fallback = "") const;
  // A numeric field; text holding a number is read too; anything else gives `fallback`.
  double number(std::string_view field, double fallback = 0) const;

 private:
  std::string raw_text(std::string_view field, std::string_view fallback) const;

  nlohmann::ordered_json data_;
};

inline constexpr double MAX_READABLE_PRICE = 1'000'000;

using GamePtr = std::shared_ptr<const GameRecord>;

// The generated colour of a name: "#" and the first six hex digits of the MD5 of its UTF-8
// bytes; "#7c4dff" for an empty name.
std::string generated_color(std::string_view name);

// The catalogue: game records in server order, found by the text form of their id.
class Catalogue {
 public:
  Catalogue() = default;
  // Adds or replaces; a replaced record keeps the earlier one's place.
  void put(GamePtr game);
  GamePtr find(std::string_view id) const;
  std::size_t size() const { return games_.size(); }
  bool empty() const { return games_.empty(); }
  const std::vector<GamePtr>& games() const { return games_; }
  auto begin() const { return games_.begin(); }
  auto end() const { return games_.end(); }

 private:
  std::vector<GamePtr> games_;
  std::unordered_map<std::string, std::size_t> index_;
};

using CataloguePtr = std::shared_ptr<const Catalogue>;

}  // namespace zorvex
