/*
 * Writes JSON answers and reads JSON request bodies. The readers that take a response fill in the
 * 400 themselves when they return nothing, so a caller only has to return.
 */
#include "server/json_reply.h"

#include "core/json_text.h"
#include "core/text.h"

namespace zorvex::devserver {

void reply_json(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
  res.status = status;
  // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
  // throw from dump().
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

void reply_error(httplib::Response& res, int status, std::string_view message) {
  reply_json(res, status, {{"error", message}});
}

std::optional<nlohmann::ordered_json> read_json_object(const httplib::Request& req,
                                                       httplib::Response& res) {
  JsonParse body = parse_json(req.body);
  if (!body.ok) {
    reply_error(res, 400, "Nieprawidłowy format JSON");
    return std::nullopt;
  }
  if (!body.value.is_object()) {
    reply_error(res, 400, "Oczekiwano obiektu JSON");
    return std::nullopt;
  }
  // The move is explicit because a member of a local is not moved implicitly on return.
  return std::move(body.value);
}

std::optional<std::string> text_field(const nlohmann::ordered_json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // 42 becomes "42", while 1.5, true and null give nothing.
  if (it->is_number_integer()) return it->dump();
  return std::nullopt;
}

std::optional<std::string> required_text(const nlohmann::ordered_json& object, const char* key,
                                         httplib::Response& res) {
  auto text = text_field(object, key);
  // Trimming is only for the test: " Ala " is returned with its spaces.
  if (!text || trim(*text).empty()) {
    reply_error(res, 400, std::string("Brak pola ") + key);
    return std::nullopt;
  }
  return text;
}

}  // namespace zorvex::devserver
