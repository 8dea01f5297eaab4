#pragma once

namespace zorvex::net {

// libcurl's process-wide set-up, done once by whichever thread gets here first.
void ensure_curl_initialised();

}  // namespace zorvex::net
