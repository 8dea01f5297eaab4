#pragma once

#include "net/http_client.h"

#include <string_view>

namespace zorvex::net {

// One line of an answer's head as libcurl hands it over. A status line ("HTTP/1.1 307 ...")
// opens a new answer (a redirect, "100 Continue"; only the last one counts): `headers` are
// emptied and `status` is set, 0 when it has none. A "Name: value" line is added, a repeated
// name joined to its earlier value with ", ". Anything else is ignored.
void read_header_line(std::string_view line, HeaderMap& headers, long& status);

}  // namespace zorvex::net
