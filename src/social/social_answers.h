#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the answers of the friends, chat and group endpoints.
namespace zorvex::social {

using Json = nlohmann::ordered_json;

// The objects of the list under `key`: empty when the key is missing, nothing when it holds
// anything but a list (an answer that cannot be meant as the list). Elements that are not
// objects are left out.
std::optional<std::vector<Json>> object_list(const Json& body, std::string_view key);

// The text under `key` of an object; empty when it is missing or not text.
std::optional<std::string> text_of(const Json& body, std::string_view key);

}  // namespace zorvex::social
