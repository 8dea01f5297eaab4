/*
 * Builds request addresses from raw text by percent-encoding every byte outside the unreserved
 * set.
 */
#include "net/url.h"

namespace zorvex::net {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string percent_encode(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The byte must be unsigned: a negative char would index HEX out of range. The byte 0xC5 becomes
  // "%C5".
  for (const unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::string encode_path_segment(std::string_view segment) { return percent_encode(segment); }

std::string url_with_segments(std::string_view base, std::initializer_list<std::string_view> segments) {
  std::string url(base);
  // Drops one trailing slash, so a base with or without it gives the same address. With no
  // segments the result is the base without that slash.
  if (url.ends_with('/')) url.pop_back();
  for (const auto segment : segments) {
    url += '/';
    url += percent_encode(segment);
  }
  return url;
}

// Encoding only the unreserved set keeps '&', '=', '+' and '#' inside the value.
std::string encode_query_value(std::string_view value) { return percent_encode(value); }

}  // namespace zorvex::net
