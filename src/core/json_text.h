#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// Every JSON text the launcher reads, from a server or from its own files, is parsed here. A
// document nested deeper than MAX_JSON_DEPTH is refused as malformed before it is parsed: the
// launcher's own documents stay within a handful of levels, and a hostile one of thousands would
// exhaust the stack in every later walk over the tree (copying, writing, comparing).
namespace zorvex {

inline constexpr std::size_t MAX_JSON_DEPTH = 64;

struct JsonParse {
  nlohmann::ordered_json value;  // discarded unless ok
  bool ok = false;
  std::string error;  // why the text is not a document the launcher accepts
};

JsonParse parse_json(std::string_view text);
// With a parser callback that decides what the tree keeps (see nlohmann's parser_callback_t).
JsonParse parse_json(std::string_view text,
                     const nlohmann::ordered_json::parser_callback_t& keep);

// Whether no array or object in `text` opens deeper than `limit` levels; strings are skipped,
// so brackets inside them do not count. Checks brackets only, not whether the text is JSON.
bool json_depth_within(std::string_view text, std::size_t limit = MAX_JSON_DEPTH);

}  // namespace zorvex
