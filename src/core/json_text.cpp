#include "core/json_text.h"

#include <fmt/format.h>

namespace zorvex {
namespace {

// The index of the quote that closes the string starting at `i`, or the text's size when the
// string is never closed.
std::size_t string_end(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    const std::size_t stop = text.find_first_of("\"\\", i);
    if (stop == std::string_view::npos) break;
    if (text[stop] == '"') return stop;
    i = stop + 2;  // the escaped character, whatever it is, cannot end the string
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
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        i = string_end(text, i + 1);
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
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
