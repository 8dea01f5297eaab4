#pragma once

#include "client/packed_record.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

namespace zorvex {

// One catalogue entry: the server's object with every known field the server left out filled
// with its default. Fields the launcher does not know stay as the server sent them. A catalogue
// holds a hundred thousand of them, so a record keeps its fields packed (PackedRecord) and
// builds JSON only when asked for it.
class GameRecord {
 public:
  // The object as it is (a disk copy's record, already normalised); anything else is empty.
  explicit GameRecord(const nlohmann::ordered_json& data) : packed_(data) {}

  // Builds a record from a server entry: defaults merged under the server's fields, then price
  // as a number (0 when not convertible), pegi as a whole number (12), an empty colour replaced
  // by the name's generated colour, an empty publisher by the developer.
  static GameRecord normalised(const nlohmann::ordered_json& server_entry);

  // The whole record as JSON, built afresh: for the disk copy and whoever passes it on whole.
  nlohmann::ordered_json to_json() const { return packed_.unpack(); }
  // One field as JSON; none when the record lacks it.
  std::optional<nlohmann::ordered_json> field(std::string_view name) const;

  std::string id() const { return std::string(id_view()); }  // the text form of `id` ("7" for 7), as sent
  std::string_view id_view() const { return packed_.id_text(); }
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

  // The same JSON (a record read back from a file may hold 0 as another kind of number).
  bool operator==(const GameRecord& other) const {
    return packed_.same_bytes(other.packed_) || to_json() == other.to_json();
  }

  bool has(std::string_view field) const;
  // A field as display text: strings as they are but without the controls that reverse their
  // order on screen, numbers and booleans in their JSON form, null or absent as `fallback`.
  std::string text(std::string_view field, std::string_view fallback = "") const;
  // A numeric field; text holding a number is read too; anything else gives `fallback`.
  double number(std::string_view field, double fallback = 0) const;

 private:
  std::string raw_text(std::string_view field, std::string_view fallback) const;

  PackedRecord packed_;
};

inline constexpr double MAX_READABLE_PRICE = 1'000'000;

using GamePtr = std::shared_ptr<const GameRecord>;

// The generated colour of a name: "#" and the first six hex digits of the MD5 of its UTF-8
// bytes; "#7c4dff" for an empty name.
std::string generated_color(std::string_view name);

// Every game's name lower-cased (utf8_lower of name()), end to end in catalogue order: a
// search reads one block of text instead of a hundred thousand records, each read and
// lower-cased again for every key the user types.
class LowerNames {
 public:
  explicit LowerNames(const std::vector<GamePtr>& games);
  // The positions, in order, of the names that contain `lower` (lower-cased already); a match
  // never runs from one name into the next.
  std::vector<std::uint32_t> containing(std::string_view lower) const;

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // where each name ends in text_
};

// The catalogue: game records in server order, found by the text form of their id.
class Catalogue {
 public:
  Catalogue() = default;
  Catalogue(const Catalogue& other);
  Catalogue& operator=(const Catalogue& other);
  // Adds or replaces; a replaced record keeps the earlier one's place.
  void put(GamePtr game);
  GamePtr find(std::string_view id) const;
  std::size_t size() const { return games_.size(); }
  bool empty() const { return games_.empty(); }
  const std::vector<GamePtr>& games() const { return games_; }
  auto begin() const { return games_.begin(); }
  auto end() const { return games_.end(); }
  // The names as the store searches them: made by the first caller (publish_games_data makes
  // them on the worker that adopted the catalogue), then shared by every reader and copy.
  const LowerNames& lower_names() const;

 private:
  // The slot of `id` in slots_: the one holding it, else the empty one where it would go.
  std::size_t slot_of(std::string_view id) const;
  void grow();

  std::vector<GamePtr> games_;
  // An open-addressed table of positions in games_ plus one (0: empty), found by the id's hash;
  // the ids themselves stay in the records. Never more than half full.
  std::vector<std::uint32_t> slots_;
  mutable std::mutex names_mutex_;
  mutable std::shared_ptr<const LowerNames> lower_names_;  // none until asked for, or after a put
};

using CataloguePtr = std::shared_ptr<const Catalogue>;

}  // namespace zorvex
