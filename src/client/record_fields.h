#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace zorvex {

// A field of the game record that the launcher knows by name.
struct RecordField {
  std::string_view name;
  // What a normalised record holds when the server leaves the field out; none for the fields
  // that only some servers send.
  std::optional<nlohmann::ordered_json> default_value;
};

// Every known field: first those a normalised record always holds, in its order, then the ones
// the download reads when the server sends them. At most 255.
const std::vector<RecordField>& record_fields();

}  // namespace zorvex
