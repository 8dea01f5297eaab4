#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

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

}  // namespace zorvex::devserver
