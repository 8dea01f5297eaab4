#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

// One value of a packed record, read in place: text and nested JSON point into the record's
// bytes and live as long as the record.
struct PackedValue {
  enum class Kind : std::uint8_t { null, boolean, integer, unsigned_integer, floating, text, json };

  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string_view text;  // Kind::text: the string; Kind::json: an array or object as JSON text

  bool is_number() const {
    return kind == Kind::integer || kind == Kind::unsigned_integer || kind == Kind::floating;
  }
  double as_double() const;
  nlohmann::ordered_json to_json() const;
};

// A JSON object in one block of bytes: its members in order, each a key and a typed value. The
// keys every game record has take one byte, as do texts equal to their field's default, so a
// catalogue entry costs little more than the text it holds; arrays and objects inside it are
// kept as compact JSON text. The id's text form is kept up front for lookups.
class PackedRecord {
 public:
  PackedRecord() = default;
  // Anything but an object packs as an empty one.
  explicit PackedRecord(const nlohmann::ordered_json& object);
  PackedRecord(const PackedRecord& other);
  PackedRecord& operator=(const PackedRecord& other);
  PackedRecord(PackedRecord&&) noexcept = default;
  PackedRecord& operator=(PackedRecord&&) noexcept = default;

  std::optional<PackedValue> find(std::string_view key) const;
  // `id` as text ("7" for the number 7); empty without one.
  std::string_view id_text() const;
  nlohmann::ordered_json unpack() const;
  std::size_t byte_size() const;
  // Byte for byte the same: the same members in the same order, numbers of the same kind.
  bool same_bytes(const PackedRecord& other) const;

 private:
  std::unique_ptr<unsigned char[]> bytes_;  // the length, the id text, then the members
};

}  // namespace zorvex
