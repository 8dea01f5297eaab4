#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace zorvex::net {

// Name look-ups and TLS sessions shared by every handle of one client, so a new connection to
// a known server skips the resolver and resumes its TLS session. Connections themselves stay
// with their handles: libcurl does not support sharing live connections between threads.
class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
  CURLSH* share_;
};

}  // namespace zorvex::net
