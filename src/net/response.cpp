/*
 * Derives an answer's failure kind and its JSON value; the body is parsed anew on each json()
 * call.
 */
#include "net/http_client.h"

#include "core/json_text.h"

namespace zorvex::net {

FailureKind Response::failure_kind() const {
  if (!answered()) return transport;
  // Status 204 gives None, 304 gives HttpStatus.
  return ok() ? FailureKind::None : FailureKind::HttpStatus;
}

std::optional<nlohmann::ordered_json> Response::json() const {
  JsonParse parsed = parse_json(body);
  if (!parsed.ok) return std::nullopt;
  return std::move(parsed.value);
}

}  // namespace zorvex::net
