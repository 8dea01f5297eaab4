#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zorvex::net {

// Percent-encodes one path segment (RFC 3986 unreserved characters stay), so that a user name
// such as "a/../b" stays one segment; the server reads the same name back after decoding.
std::string encode_path_segment(std::string_view segment);

// base + "/" + each segment encoded: url_with_segments(api_url, {"api", "users", name, "library"}).
std::string url_with_segments(std::string_view base, std::initializer_list<std::string_view> segments);

// Encodes a value for a query string (application/x-www-form-urlencoded style, space as %20).
std::string encode_query_value(std::string_view value);

}  // namespace zorvex::net
