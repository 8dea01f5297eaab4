/*
 * Folds an answer's head into a header map and a status, one line per call, so lines must come in
 * order.
 */
#include "net/header_line.h"

#include "core/text.h"

#include <charconv>

namespace zorvex::net {

void read_header_line(std::string_view line, HeaderMap& headers, long& status) {
  if (line.starts_with("HTTP/")) {
    headers = HeaderMap();
    status = 0;
    const auto code = line.find(' ');
    // Parsing stops at the first non-digit: "HTTP/1.1 307 Temporary" gives 307, and text without a
    // number leaves the 0.
    if (code != std::string_view::npos)
      std::from_chars(line.data() + code + 1, line.data() + line.size(), status);
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string name(trim(line.substr(0, colon)));
  std::string value(trim(line.substr(colon + 1)));
  if (auto earlier = headers.get(name)) value = *earlier + ", " + value;
  headers.set(name, std::move(value));
}

}  // namespace zorvex::net
