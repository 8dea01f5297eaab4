#pragma once

#include "content/demo_content.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zorvex::devserver {

// The catalogue as the server sends it: each prepared game's record with its sizes, digest,
// screenshot and download addresses under this server's origin.
class DemoCatalogue {
 public:
  DemoCatalogue(const DemoContent& content, std::string origin);

  const nlohmann::ordered_json& records() const { return records_; }  // a JSON array
  const nlohmann::ordered_json* find(std::string_view id) const;
  // The answer of "/games/{id}/download": {"url": ...} or, for some games, {"downloadUrl": ...}.
  std::optional<nlohmann::ordered_json> download_answer(std::string_view id) const;

  std::string archive_url(const PreparedGame& game) const;

 private:
  const DemoContent& content_;
  std::string origin_;
  nlohmann::ordered_json records_ = nlohmann::ordered_json::array();
};

}  // namespace zorvex::devserver
