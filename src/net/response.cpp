#include "net/http_client.h"

namespace zorvex::net {

FailureKind Response::failure_kind() const {
  if (!answered()) return transport;
  return ok() ? FailureKind::None : FailureKind::HttpStatus;
}

std::optional<nlohmann::ordered_json> Response::json() const {
  auto parsed = nlohmann::ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace zorvex::net
