#pragma once

#include <httplib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::devserver {

// The values in the places marked "{}" when the request's path has exactly the pattern's
// segments. The path is split at "/" before percent-decoding, so a user name holding an encoded
// "/" stays one segment: match_path(req, {"api", "users", "{}", "library"}).
std::optional<std::vector<std::string>> match_path(const httplib::Request& req,
                                                   std::initializer_list<std::string_view> pattern);

// Percent-decoding of one segment; empty for a broken escape or a decoded NUL.
std::optional<std::string> decode_segment(std::string_view segment);

}  // namespace zorvex::devserver
