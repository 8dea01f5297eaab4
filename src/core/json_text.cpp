#include "core/json_text.h"

#include <fmt/format.h>

#include <array>
#include <cstring>

namespace zorvex {
namespace {

// The index of the quote that closes the string starting at `i`, or the text's size when the
// string is never closed. memchr finds each quote; one preceded by an odd run of backslashes is
// escaped and the search goes on after it.
std::size_t string_end(std::string_view text, std::size_t i) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = begin + i;
  while (at < end) {
    const auto* quote = static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
    if (!quote) break;
    std::size_t backslashes = 0;
    for (const char* before = quote; before > begin + i && before[-1] == '\\'; --before) ++backslashes;
    if (backslashes % 2 == 0) return static_cast<std::size_t>(quote - begin);
    at = quote + 1;
  }
  return text.size();
}

JsonParse refused_depth() {
  JsonParse result;
  result.error = fmt::format("JSON zagnieżdżony głębiej niż {} poziomy", MAX_JSON_DEPTH);
  return result;
}

template <typename Parse>
JsonParse parse_within_depth(std::string_view text, Parse parse) {
  if (!json_depth_within(text)) return refused_depth();
  JsonParse result;
  try {
    result.value = parse();
    result.ok = !result.value.is_discarded();
    if (!result.ok) result.error = "dokument JSON odrzucony w całości";
  } catch (const nlohmann::json::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace

bool json_depth_within(std::string_view text, std::size_t limit) {
  // Most bytes are none of these five; the table keeps the loop over them tight.
  static constexpr auto MARKS = [] {
    std::array<bool, 256> marks{};
    for (const unsigned char c : {'"', '[', ']', '{', '}'}) marks[c] = true;
    return marks;
  }();
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!MARKS[static_cast<unsigned char>(c)]) continue;
    if (c == '"') {
      i = string_end(text, i + 1);
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (depth > 0) {
      --depth;
    }
  }
  return true;
}

JsonParse parse_json(std::string_view text) {
  return parse_within_depth(text, [&] { return nlohmann::ordered_json::parse(text); });
}

JsonParse parse_json(std::string_view text,
                     const nlohmann::ordered_json::parser_callback_t& keep) {
  return parse_within_depth(text, [&] { return nlohmann::ordered_json::parse(text, keep); });
}

}  // namespace zorvex
