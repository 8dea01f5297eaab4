#pragma once

#include "net/http_client.h"

#include <curl/curl.h>

namespace zorvex::net {

// What a failed libcurl exchange means to callers. `connected` tells whether the connection,
// including the TLS handshake for https, was up: libcurl reports both time-outs as one code.
FailureKind classify_transfer_failure(CURLcode code, bool connected);

// Only an exchange that never reached the server may be tried again: nothing was sent, so
// repeating it cannot do anything twice.
bool connection_never_made(CURLcode code, bool connected);

}  // namespace zorvex::net
