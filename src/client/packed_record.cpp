/*
 * Packs a JSON object into one heap block and reads members back without parsing the whole. The
 * constructor writes the id text and then, for each member, a key byte, a kind byte and the
 * payload; Reader walks the same layout for find and unpack. There is no member table, so a lookup
 * goes from front to back. Key bytes are positions in record_fields(), which ties the bytes to
 * that list's order: they have meaning only together with the list they were packed with.
 */
#include "client/packed_record.h"

#include "client/record_fields.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;

// How a value is stored: the kinds of PackedValue, and two that take no bytes at all.
enum Stored : unsigned char {
  // These values are the kind bytes in the block, so put_value, Reader::value and Reader::skip
  // must agree on what follows each one.
  NULL_VALUE,
  FALSE_VALUE,
  TRUE_VALUE,
  INTEGER,           // zig-zag varint
  UNSIGNED_INTEGER,  // varint
  FLOATING,          // 8 bytes
  TEXT,              // varint length, bytes
  NESTED_JSON,       // varint length, compact JSON text
  DEFAULT_TEXT,      // the known field's default text
  ID_TEXT,           // the text kept up front as the id
};

// A key byte below this names a known field; this one is followed by the key's own text.
constexpr unsigned char INLINE_KEY = 0xFF;
// The block's length prefix, copied in the machine's own byte order.
constexpr std::size_t LENGTH_BYTES = sizeof(std::uint32_t);
// Must match the position of `id` in record_fields(). put_value uses ID_TEXT under this key alone,
// so moving `id` would store its text twice.
constexpr unsigned char ID_KEY = 0;  // the first known field

// Tables over record_fields(): from a name to its key byte, and from the key byte back to the name
// and default text. The views point into that function's static list, so they stay valid without
// copies.
struct KnownKeys {
  std::unordered_map<std::string_view, unsigned char> index;
  std::vector<std::string_view> names;
  std::vector<std::optional<std::string_view>> default_texts;
};

const KnownKeys& known_keys() {
  static const KnownKeys keys = [] {
    KnownKeys built;
    const auto& fields = record_fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const RecordField& field = fields[i];
      // The position becomes the key byte, hence the limit of 255 fields: a 256th would get 255,
      // which is INLINE_KEY.
      built.index.emplace(field.name, static_cast<unsigned char>(i));
      built.names.push_back(field.name);
      const auto& value = field.default_value;
      // Only text defaults are kept. A `price` equal to its default 0 is still stored as a number.
      built.default_texts.push_back(value && value->is_string()
                                        ? std::optional(std::string_view(
                                              value->get_ref<const std::string&>()))
                                        : std::nullopt);
    }
    return built;
  }();
  return keys;
}

std::optional<unsigned char> known_index(std::string_view key) {
  const auto& index = known_keys().index;
  const auto it = index.find(key);
  return it == index.end() ? std::nullopt : std::optional(it->second);
}

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
// 0x02, and values below 128 take one byte.
void put_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

void put_text(std::string& out, std::string_view text) {
  put_varint(out, text.size());
  out.append(text);
}

// Reads the bytes of one packed record front to back.
class Reader {
 public:
  // Only done() looks at the end. The other methods expect to stand at the start of the item they
  // read, in bytes laid out by PackedRecord's constructor.
  Reader(const unsigned char* at, const unsigned char* end) : at_(at), end_(end) {}

  bool done() const { return at_ >= end_; }
  unsigned char byte() { return *at_++; }
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const unsigned char b = *at_++;
      value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
  }
  // The view points into the record's block; nothing is copied.
  std::string_view text() {
    const auto length = static_cast<std::size_t>(varint());
    const std::string_view text(reinterpret_cast<const char*>(at_), length);
    at_ += length;
    return text;
  }
  double floating() {
    double value = 0;
    // The eight bytes can start at any offset, so they are copied out instead of being read
    // through a double pointer.
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }

  // The value of `kind`; `key` is the member's known index, if it has one.
  PackedValue value(unsigned char kind, std::optional<unsigned char> key, std::string_view id) {
    PackedValue value;
    switch (kind) {
      case NULL_VALUE:
        break;
      case FALSE_VALUE:
      case TRUE_VALUE:
        value.kind = PackedValue::Kind::boolean;
        value.boolean = kind == TRUE_VALUE;
        break;
      case INTEGER: {
        const std::uint64_t zigzag = varint();
        value.kind = PackedValue::Kind::integer;
        // Undoes the zig-zag of put_value: 6 gives 3 ^ 0 = 3, and 5 gives 2 ^ -1 = -3.
        value.integer = static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1);
        break;
      }
      case UNSIGNED_INTEGER:
        value.kind = PackedValue::Kind::unsigned_integer;
        value.unsigned_integer = varint();
        break;
      case FLOATING:
        value.kind = PackedValue::Kind::floating;
        value.floating = floating();
        break;
      case TEXT:
        value.kind = PackedValue::Kind::text;
        value.text = text();
        break;
      case NESTED_JSON:
        value.kind = PackedValue::Kind::json;
        value.text = text();
        break;
      case DEFAULT_TEXT:
        value.kind = PackedValue::Kind::text;
        // put_value writes this kind only for a known key whose default is text, so both the key
        // and the default are present here.
        value.text = *known_keys().default_texts.at(*key);
        break;
      case ID_TEXT:
        value.kind = PackedValue::Kind::text;
        value.text = id;
        break;
      default:
        throw std::logic_error("uszkodzony rekord gry");
    }
    return value;
  }

  // Must consume exactly the bytes that value() would for the same kind, or the next payload byte
  // is taken for a key. The kinds under default have no payload.
  void skip(unsigned char kind) {
    switch (kind) {
      case INTEGER:
      case UNSIGNED_INTEGER:
        varint();
        break;
      case FLOATING:
        at_ += sizeof(double);
        break;
      case TEXT:
      case NESTED_JSON:
        text();
        break;
      default:
        break;
    }
  }

 private:
  const unsigned char* at_;
  const unsigned char* end_;
};

void put_value(std::string& out, const Json& value, std::optional<unsigned char> key,
               std::string_view id) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += static_cast<char>(NULL_VALUE);
      return;
    case Json::value_t::boolean:
      out += static_cast<char>(value.get<bool>() ? TRUE_VALUE : FALSE_VALUE);
      return;
    case Json::value_t::number_integer: {
      const auto whole = value.get<std::int64_t>();
      out += static_cast<char>(INTEGER);
      // Zig-zag moves the sign to the lowest bit, so small negative numbers stay short: 3 becomes
      // 6 and -3 becomes 5, one byte each, where a plain -3 would take ten.
      put_varint(out, (static_cast<std::uint64_t>(whole) << 1) ^ static_cast<std::uint64_t>(whole >> 63));
      return;
    }
    case Json::value_t::number_unsigned:
      out += static_cast<char>(UNSIGNED_INTEGER);
      put_varint(out, value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      out += static_cast<char>(FLOATING);
      out.append(reinterpret_cast<const char*>(&d), sizeof d);
      return;
    }
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      const auto& defaults = known_keys().default_texts;
      // The default is tried first, so an empty `id` is stored as DEFAULT_TEXT. A numeric `id`
      // never gets here: it keeps its number kind, and unpack returns a number although the text
      // up front is "7".
      if (key && defaults[*key] && *defaults[*key] == text) {
        out += static_cast<char>(DEFAULT_TEXT);
      } else if (key && *key == ID_KEY && text == id) {
        out += static_cast<char>(ID_TEXT);
      } else {
        out += static_cast<char>(TEXT);
        put_text(out, text);
      }
      return;
    }
    default:  // arrays, objects, binary
      out += static_cast<char>(NESTED_JSON);
      // The replace handler puts a substitute character for invalid UTF-8, where the strict one
      // would throw.
      put_text(out, value.dump(-1, ' ', false, Json::error_handler_t::replace));
      return;
  }
}

// The id as the record's text form: a string as it is, anything else as JSON text.
std::string id_text_of(const Json& object) {
  const auto it = object.find("id");
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Kinds that are not numbers give 0, so a caller that must tell them from a real 0 asks
// is_number() first. Whole numbers beyond 2^53 may be rounded.
double PackedValue::as_double() const {
  switch (kind) {
    case Kind::integer:
      return static_cast<double>(integer);
    case Kind::unsigned_integer:
      return static_cast<double>(unsigned_integer);
    case Kind::floating:
      return floating;
    default:
      return 0;
  }
}

nlohmann::ordered_json PackedValue::to_json() const {
  switch (kind) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return boolean;
    case Kind::integer:
      return integer;
    case Kind::unsigned_integer:
      return unsigned_integer;
    case Kind::floating:
      return floating;
    case Kind::text:
      return std::string(text);
    case Kind::json:
      // The parsed value owns its data and may outlive the record, unlike the PackedValue it came
      // from.
      return Json::parse(text);
  }
  return nullptr;
}

// For {"id": "7", "price": 5}, with 5 unsigned, the payload is 01 37 (id text), 00 09 (`id`,
// ID_TEXT), 08 04 05 (`price`, UNSIGNED_INTEGER, 5): seven bytes, so byte_size() is 11 with the
// prefix.
PackedRecord::PackedRecord(const nlohmann::ordered_json& object) {
  // No block at all stands for the empty record; the other methods test bytes_ for it.
  if (!object.is_object() || object.empty()) return;
  const std::string id = id_text_of(object);
  std::string out;
  put_text(out, id);
  for (const auto& [key, value] : object.items()) {
    const auto index = known_index(key);
    if (index) {
      out += static_cast<char>(*index);
    } else {
      out += static_cast<char>(INLINE_KEY);
      put_text(out, key);
    }
    put_value(out, value, index, id);
  }
  // Checked before the cast, which would silently cut a larger size to 32 bits.
  if (out.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("rekord gry jest za duży");
  const auto length = static_cast<std::uint32_t>(out.size());
  // The block is left uninitialised because the two copies below fill all of it.
  bytes_ = std::make_unique_for_overwrite<unsigned char[]>(LENGTH_BYTES + length);
  std::memcpy(bytes_.get(), &length, LENGTH_BYTES);
  std::memcpy(bytes_.get() + LENGTH_BYTES, out.data(), length);
}

PackedRecord::PackedRecord(const PackedRecord& other) {
  if (!other.bytes_) return;
  const std::size_t size = other.byte_size();
  bytes_ = std::make_unique_for_overwrite<unsigned char[]>(size);
  std::memcpy(bytes_.get(), other.bytes_.get(), size);
}

PackedRecord& PackedRecord::operator=(const PackedRecord& other) {
  // The copy is finished before the move assignment touches this record, so a failed allocation
  // leaves the old contents in place.
  if (this != &other) *this = PackedRecord(other);
  return *this;
}

bool PackedRecord::same_bytes(const PackedRecord& other) const {
  // The size includes the prefix, so it is 0 only without a block, and memcmp is then not called
  // on null pointers.
  const std::size_t size = byte_size();
  return size == other.byte_size() &&
         (size == 0 || std::memcmp(bytes_.get(), other.bytes_.get(), size) == 0);
}

std::size_t PackedRecord::byte_size() const {
  if (!bytes_) return 0;
  std::uint32_t length = 0;
  std::memcpy(&length, bytes_.get(), LENGTH_BYTES);
  return LENGTH_BYTES + length;
}

std::string_view PackedRecord::id_text() const {
  if (!bytes_) return {};
  Reader reader(bytes_.get() + LENGTH_BYTES, bytes_.get() + byte_size());
  return reader.text();
}

std::optional<PackedValue> PackedRecord::find(std::string_view key) const {
  if (!bytes_) return std::nullopt;
  const auto wanted = known_index(key);
  Reader reader(bytes_.get() + LENGTH_BYTES, bytes_.get() + byte_size());
  const std::string_view id = reader.text();
  while (!reader.done()) {
    const unsigned char key_byte = reader.byte();
    bool match = false;
    std::optional<unsigned char> index;
    if (key_byte == INLINE_KEY) {
      match = !wanted && reader.text() == key;
    } else {
      index = key_byte;
      match = wanted == key_byte;
    }
    const unsigned char kind = reader.byte();
    if (match) return reader.value(kind, index, id);
    reader.skip(kind);
  }
  return std::nullopt;
}

nlohmann::ordered_json PackedRecord::unpack() const {
  Json object = Json::object();
  if (!bytes_) return object;
  Reader reader(bytes_.get() + LENGTH_BYTES, bytes_.get() + byte_size());
  const std::string_view id = reader.text();
  const auto& names = known_keys().names;
  while (!reader.done()) {
    const unsigned char key_byte = reader.byte();
    std::optional<unsigned char> index;
    std::string key;
    if (key_byte == INLINE_KEY) {
      key = reader.text();
    } else {
      index = key_byte;
      key = names.at(key_byte);
    }
    // The kind byte is an argument, so it is read before value() starts on the payload behind it.
    object[key] = reader.value(reader.byte(), index, id).to_json();
  }
  return object;
}

}  // namespace zorvex
