/*
 * Matches a request path against a pattern, segment by segment. The raw target is split first,
 * each piece is then decoded and compared, and the placeholder pieces are collected in pattern
 * order. One mismatch or bad escape rejects the whole path.
 */
#include "server/path_match.h"

namespace zorvex::devserver {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The views point into `target`, which must outlive them. A trailing slash counts: "/api/users/"
// gives "api", "users" and "", so it does not match a two-segment pattern.
std::vector<std::string_view> raw_segments(std::string_view target) {
  target = target.substr(0, target.find('?'));
  std::vector<std::string_view> segments;
  if (!target.empty() && target.front() == '/') target.remove_prefix(1);
  std::size_t start = 0;
  for (std::size_t end; (end = target.find('/', start)) != std::string_view::npos; start = end + 1)
    segments.push_back(target.substr(start, end - start));
  segments.push_back(target.substr(start));
  return segments;
}

}  // namespace

std::optional<std::string> decode_segment(std::string_view segment) {
  std::string text;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != '%') {
      text += segment[i];
      continue;
    }
    // Both hex digits must exist: "%4" has size 2, and 0 + 2 >= 2 rejects it, while "%41" passes.
    if (i + 2 >= segment.size()) return std::nullopt;
    const int high = hex_value(segment[i + 1]);
    const int low = hex_value(segment[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    // For "%2F" this is 2 * 16 + 15 = 47, the slash.
    text += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return text;
}

std::optional<std::vector<std::string>> match_path(const httplib::Request& req,
                                                   std::initializer_list<std::string_view> pattern) {
  const auto segments = raw_segments(req.target);
  // Equal counts keep `expected` inside the pattern throughout the loop below.
  if (segments.size() != pattern.size()) return std::nullopt;
  std::vector<std::string> values;
  auto expected = pattern.begin();
  for (std::string_view raw : segments) {
    const auto segment = decode_segment(raw);
    if (!segment) return std::nullopt;
    if (*expected == "{}") {
      if (segment->empty()) return std::nullopt;
      values.push_back(*segment);
    } else if (*segment != *expected) {
      return std::nullopt;
    }
    ++expected;
  }
  return values;
}

}  // namespace zorvex::devserver
