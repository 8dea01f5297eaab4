/*
 * Sets up a libcurl share handle for DNS and TLS session data, with one mutex per kind of data so
 * the two do not block each other.
 */
#include "net/curl_share.h"

#include "net/curl_runtime.h"

#include <new>

namespace zorvex::net {

CurlShare::CurlShare() {
  ensure_curl_initialised();
  share_ = curl_share_init();
  if (share_ == nullptr) throw std::bad_alloc();
  // Both callbacks get this address back as `self`, so the object must stay where it was built.
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShare::~CurlShare() { curl_share_cleanup(share_); }

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CurlShare*>(self)->mutexes_[data].lock();
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CurlShare*>(self)->mutexes_[data].unlock();
}

}  // namespace zorvex::net
