/*
 * Guards libcurl's global initialisation with a once-flag.
 */
#include "net/curl_runtime.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace zorvex::net {

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      // Throwing leaves the flag unset, so the next call tries again.
      throw std::runtime_error("libcurl could not be initialised");
    }
  });
}

}  // namespace zorvex::net
