/*
 * Both helpers check each type before they read it, so callers test an optional instead of
 * catching. A body that is no object gives nothing, while a missing key gives an empty list but no
 * text.
 */
#include "social/social_answers.h"

namespace zorvex::social {

std::optional<std::vector<Json>> object_list(const Json& body, std::string_view key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end()) return std::vector<Json>{};
  if (!it->is_array()) return std::nullopt;
  std::vector<Json> objects;
  for (const Json& element : *it)
    if (element.is_object()) objects.push_back(element);
  return objects;
}

std::optional<std::string> text_of(const Json& body, std::string_view key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace zorvex::social
