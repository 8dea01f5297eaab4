#pragma once

#include "net/curl_share.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::net {

// Idle libcurl handles of one client. A handle keeps its last connection alive, so lending out
// the handle that last talked to the same origin reuses that connection, whichever thread
// asks. A caller never waits: when every handle is busy a new one is made.
class EasyHandlePool {
 public:
  struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  using Handle = std::unique_ptr<CURL, HandleDeleter>;

  // A handle on loan; it goes back to the pool when the lease ends.
  class Lease {
   public:
    Lease(EasyHandlePool& pool, Handle handle, std::uint64_t generation);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    CURL* get() const { return handle_.get(); }

   private:
    EasyHandlePool& pool_;
    Handle handle_;
    std::uint64_t generation_;
  };

  // `max_idle` handles, each with at most one open connection, are kept for reuse.
  explicit EasyHandlePool(std::size_t max_idle);

  // A handle with libcurl's default options, sharing this pool's name and TLS session caches.
  Lease acquire(std::string_view url);

  // Closes every kept connection; handles on loan close theirs when they come back.
  void close();

 private:
  struct Idle {
    Handle handle;
    std::string origin;
  };

  void give_back(Handle handle, std::uint64_t generation);

  const std::size_t max_idle_;
  CurlShare share_;
  std::mutex mutex_;
  std::vector<Idle> idle_;  // the most recently returned last
  std::uint64_t generation_ = 0;
};

}  // namespace zorvex::net
