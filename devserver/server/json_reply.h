#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Answers are JSON; every failure answer is {"error": "<Polish text>"}.
namespace zorvex::devserver {

inline constexpr std::size_t MAX_BODY_BYTES = 1024 * 1024;

void reply_json(httplib::Response& res, int status, const nlohmann::ordered_json& body);
void reply_error(httplib::Response& res, int status, std::string_view message);

// The request body as a JSON object; otherwise answers 400 and gives nothing.
std::optional<nlohmann::ordered_json> read_json_object(const httplib::Request& req,
                                                       httplib::Response& res);

// A text field; a number is taken in its JSON form. Empty for anything else or when absent.
std::optional<std::string> text_field(const nlohmann::ordered_json& object, const char* key);

// A text field that must be present and not blank; otherwise answers 400 "Brak pola {key}".
std::optional<std::string> required_text(const nlohmann::ordered_json& object, const char* key,
                                         httplib::Response& res);

// Several required text fields at once, in the order of `keys`:
//   const auto fields = required_texts(*body, {"fromUser", "toUser"}, res);
//   if (!fields) return;
//   const auto& [from, to] = *fields;
template <std::size_t N>
std::optional<std::array<std::string, N>> required_texts(const nlohmann::ordered_json& object,
                                                         const char* const (&keys)[N],
                                                         httplib::Response& res) {
  std::array<std::string, N> values;
  for (std::size_t i = 0; i < N; ++i) {
    auto value = required_text(object, keys[i], res);
    if (!value) return std::nullopt;
    values[i] = std::move(*value);
  }
  return values;
}

}  // namespace zorvex::devserver
