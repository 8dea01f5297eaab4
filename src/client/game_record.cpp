/*
 * Turns loosely typed server entries into records with usable prices, ages and colours, and keeps
 * them in a catalogue searchable by id and by part of a name. Field readers convert on each call
 * and fall back to a default when a value does not fit. The catalogue holds records in insertion
 * order, with a hash table of positions beside them. Its index of lower-case names is built on
 * first use and dropped by put(); a mutex guards that index only, so changing the records while
 * others read them needs outside locking.
 */
#include "client/game_record.h"

#include "client/record_fields.h"
#include "core/digest.h"
#include "core/json_text.h"
#include "core/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace zorvex {
namespace {

// Accepts a number only if it fills the whole text apart from outer blanks: " +9.99 " gives 9.99,
// while "9,99" and "10 PLN" give nothing.
std::optional<double> parse_double(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> as_double(const PackedValue& value) {
  if (value.is_number()) return value.as_double();
  if (value.kind == PackedValue::Kind::boolean) return value.boolean ? 1.0 : 0.0;
  if (value.kind == PackedValue::Kind::text) return parse_double(value.text);
  return std::nullopt;
}

std::optional<double> as_double(const std::optional<PackedValue>& value) {
  return value ? as_double(*value) : std::nullopt;
}

// Whole-number reading of pegi: numbers are truncated, text must be a whole number.
std::optional<long long> as_whole(const PackedValue& value) {
  using Kind = PackedValue::Kind;
  if (value.kind == Kind::integer) return value.integer;
  if (value.kind == Kind::unsigned_integer)
    return value.unsigned_integer <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
               ? std::optional<long long>(static_cast<long long>(value.unsigned_integer))
               : std::nullopt;
  if (value.kind == Kind::floating) {
    const double d = value.floating;
    // The limit lies below the largest long long, about 9.22e18, so the cast is always defined. It
    // cuts towards zero: 12.9 becomes 12.
    if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (value.kind == Kind::boolean) return value.boolean ? 1 : 0;
  if (value.kind == Kind::text) {
    std::string_view text = value.text;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long whole = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    // Leftover characters reject the text, so "16" is read but "16+" and "16.5" are not.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return whole;
  }
  return std::nullopt;
}

// A price the store can show; anything else reads as free, as a price that is no number does.
double readable_price(std::optional<double> price) {
  // The finite test is needed because text such as "inf" or "nan" parses as a number. "-5" becomes
  // 0, "19.99" stays.
  return price && std::isfinite(*price) && *price >= 0 && *price <= MAX_READABLE_PRICE ? *price : 0.0;
}

// Only null and "" count as empty; 0, false and a text of blanks do not.
bool is_empty_value(const nlohmann::ordered_json& value) {
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// What as_double and as_whole read, for a value still in JSON form.
PackedValue packed_value(const nlohmann::ordered_json& value) {
  PackedValue packed;
  // The unsigned test must come before the integer one, which is also true for unsigned values.
  // Lists and objects match no branch and keep the default kind.
  if (value.is_boolean()) {
    packed.kind = PackedValue::Kind::boolean;
    packed.boolean = value.get<bool>();
  } else if (value.is_number_unsigned()) {
    packed.kind = PackedValue::Kind::unsigned_integer;
    packed.unsigned_integer = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    packed.kind = PackedValue::Kind::integer;
    packed.integer = value.get<std::int64_t>();
  } else if (value.is_number_float()) {
    packed.kind = PackedValue::Kind::floating;
    packed.floating = value.get<double>();
  } else if (value.is_string()) {
    packed.kind = PackedValue::Kind::text;
    packed.text = value.get_ref<const std::string&>();
  }
  return packed;
}

std::size_t id_hash(std::string_view id) { return std::hash<std::string_view>()(id); }

}  // namespace

GameRecord GameRecord::normalised(const nlohmann::ordered_json& server_entry) {
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  for (const RecordField& field : record_fields())
    if (field.default_value) data[std::string(field.name)] = *field.default_value;
  // Server values overwrite the defaults, even with null, which is why the fields below are
  // checked again. Keys without a default are kept as well.
  for (const auto& [key, value] : server_entry.items()) data[key] = value;

  data["price"] = readable_price(as_double(packed_value(data["price"])));
  const auto pegi = as_whole(packed_value(data["pegi"]));
  // "18" is stored as 18; a null or unreadable value becomes 12.
  data["pegi"] = pegi ? *pegi : 12;
  if (is_empty_value(data["color"])) {
    // The test above has already created "color", so assigning it inserts nothing and this
    // reference into the object stays valid.
    const auto& name = data["name"];
    data["color"] = generated_color(name.is_string() ? name.get_ref<const std::string&>() : "");
  }
  if (is_empty_value(data["publisher"])) data["publisher"] = data["developer"];
  return GameRecord(data);
}

std::optional<nlohmann::ordered_json> GameRecord::field(std::string_view name) const {
  // A field that holds null gives a JSON null; only a missing field gives nothing.
  const auto value = packed_.find(name);
  if (!value) return std::nullopt;
  return value->to_json();
}

// Applies the same limits as normalised(), so a record built another way also gives a price that
// can be shown.
double GameRecord::price() const { return readable_price(as_double(packed_.find("price"))); }

int GameRecord::pegi() const {
  const auto value = packed_.find("pegi");
  if (!value) return 12;
  const auto whole = as_whole(*value);
  // The stored number may be wider than int; one that does not fit reads as 12 instead of being
  // cut.
  if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min())
    return 12;
  return static_cast<int>(*whole);
}

std::vector<std::string> GameRecord::screenshots() const {
  std::vector<std::string> urls;
  const auto value = packed_.find("screenshots");
  if (!value || value->kind != PackedValue::Kind::json) return urls;
  // The list is kept as JSON text and parsed on each call, so callers that need it repeatedly
  // should hold on to the result.
  const JsonParse list = parse_json(value->text);
  if (!list.ok || !list.value.is_array()) return urls;
  for (const auto& url : list.value)
    if (url.is_string() && !url.get_ref<const std::string&>().empty()) urls.push_back(url);
  return urls;
}

bool GameRecord::has(std::string_view field) const { return packed_.find(field).has_value(); }

std::string GameRecord::text(std::string_view field, std::string_view fallback) const {
  return without_bidi_controls(raw_text(field, fallback));
}

std::string GameRecord::raw_text(std::string_view field, std::string_view fallback) const {
  const auto value = packed_.find(field);
  // Missing and null give the fallback, but an empty text is returned as it is.
  if (!value || value->kind == PackedValue::Kind::null) return std::string(fallback);
  switch (value->kind) {
    case PackedValue::Kind::text:
    case PackedValue::Kind::json:
      return std::string(value->text);
    case PackedValue::Kind::floating: {
      // Whole floating values read like Python's str(): 7.0 -> "7.0".
      const double d = value->floating;
      // Below 1e16 a whole value fits long long. Others, such as 0.5, use the JSON form at the
      // end.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16)
        return fmt::format("{}.0", static_cast<long long>(d));
      break;
    }
    default:
      break;
  }
  return value->to_json().dump();
}

double GameRecord::number(std::string_view field, double fallback) const {
  const auto value = packed_.find(field);
  if (!value) return fallback;
  // A value that cannot be read as a number gives the fallback too, just like a missing field.
  return as_double(*value).value_or(fallback);
}

std::string generated_color(std::string_view name) {
  if (name.empty()) return "#7c4dff";
  // The colour depends on the name alone, so a game keeps it between runs.
  return fmt::format("#{}", md5_hex(name).substr(0, 6));
}

// All names are joined in one string and ends_ holds where each stops: "Ab" and "C" give "abc"
// with ends 2 and 3. One search then covers the whole catalogue.
LowerNames::LowerNames(const std::vector<GamePtr>& games) {
  ends_.reserve(games.size());
  for (const GamePtr& game : games) {
    text_ += utf8_lower(game->name());
    ends_.push_back(text_.size());
  }
  text_.shrink_to_fit();  // kept as long as the catalogue: not the room its doubling left
}

std::vector<std::uint32_t> LowerNames::containing(std::string_view lower) const {
  std::vector<std::uint32_t> found;
  // An empty query matches every name, including empty ones.
  if (lower.empty()) {
    found.resize(ends_.size());
    for (std::size_t position = 0; position < found.size(); ++position)
      found[position] = static_cast<std::uint32_t>(position);
    return found;
  }
  auto name = ends_.begin();
  for (std::size_t from = 0;;) {
    const std::size_t at = text_.find(lower, from);
    if (at == std::string::npos) return found;
    // Matches are found from left to right, so the search for the name can go on from the last
    // one.
    name = std::upper_bound(name, ends_.end(), at);  // the name the match starts in
    // A match may run across two names and must be refused: in "ab" + "cab" the query "bc" is
    // found at 1 but passes the end at 2. The query "ab" fits both names.
    if (at + lower.size() <= *name) {
      found.push_back(static_cast<std::uint32_t>(name - ends_.begin()));
      // Jumping to the end of the name lists it once, however often it matches.
      from = *name;
    } else {
      from = at + 1;
    }
  }
}

// The copy shares the records and the name index. Only the index needs the lock, because a const
// call can build it.
Catalogue::Catalogue(const Catalogue& other) : games_(other.games_), slots_(other.slots_) {
  std::lock_guard lock(other.names_mutex_);
  lower_names_ = other.lower_names_;
}

Catalogue& Catalogue::operator=(const Catalogue& other) {
  if (this == &other) return *this;
  // The two mutexes are taken one after the other, never together, so assignments in opposite
  // directions cannot deadlock.
  std::shared_ptr<const LowerNames> names;
  {
    std::lock_guard lock(other.names_mutex_);
    names = other.lower_names_;
  }
  games_ = other.games_;
  slots_ = other.slots_;
  std::lock_guard lock(names_mutex_);
  lower_names_ = std::move(names);
  return *this;
}

const LowerNames& Catalogue::lower_names() const {
  std::lock_guard lock(names_mutex_);
  // The returned reference holds until put() or an assignment drops this index.
  if (!lower_names_) lower_names_ = std::make_shared<const LowerNames>(games_);
  return *lower_names_;
}

std::size_t Catalogue::slot_of(std::string_view id) const {
  // The table size is a power of two, so the mask wraps the slot number. The table must not be
  // empty, and a free slot must exist or the loop would not end for an unknown id.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = id_hash(id) & mask;; slot = (slot + 1) & mask) {
    // A slot holds the position plus one, leaving 0 for "free".
    const std::uint32_t held = slots_[slot];
    if (held == 0 || games_[held - 1]->id_view() == id) return slot;
  }
}

void Catalogue::grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  // Sizes go 16, 32, 64 and so on. Positions depend on the mask, so every entry is placed anew.
  slots_.assign(std::max<std::size_t>(16, old.size() * 2), 0);
  for (const std::uint32_t held : old)
    if (held != 0) slots_[slot_of(games_[held - 1]->id_view())] = held;
}

void Catalogue::put(GamePtr game) {
  {
    std::lock_guard lock(names_mutex_);
    lower_names_.reset();
  }
  // Keeps the table at most half full: with 16 slots, eight games fit and the ninth put doubles
  // it. Growing comes first because it would make a slot found earlier wrong.
  if ((games_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t slot = slot_of(game->id_view());
  if (const std::uint32_t held = slots_[slot]; held != 0) {
    // A known id replaces the record in place, so its position in the order is kept.
    games_[held - 1] = std::move(game);
    return;
  }
  if (games_.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("katalog jest za duży");
  games_.push_back(std::move(game));
  slots_[slot] = static_cast<std::uint32_t>(games_.size());
}

GamePtr Catalogue::find(std::string_view id) const {
  // Before the first put there is no table to probe.
  if (slots_.empty()) return nullptr;
  const std::uint32_t held = slots_[slot_of(id)];
  return held == 0 ? nullptr : games_[held - 1];
}

}  // namespace zorvex
