/*
 * Lends out libcurl handles and takes them back, preferring one whose last transfer went to the
 * wanted origin. acquire takes an idle handle or makes one, and the lease's destructor passes it
 * to give_back. The generation number tells handles lent before a close from later ones. The mutex
 * guards the idle list and the generation; surplus handles are destroyed outside it.
 */
#include "net/easy_handle_pool.h"

#include "core/text.h"

#include <algorithm>
#include <new>

namespace zorvex::net {
namespace {

// scheme://authority of a URL, lower case: the part that decides which connection serves it.
std::string origin_of(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  // Without a path, query or fragment this is npos, and substr then takes the whole URL.
  const auto authority_end = url.find_first_of("/?#", scheme_end + 3);
  return utf8_lower(url.substr(0, authority_end));
}

// After a followed redirect this is the last URL used, so the handle is filed under the server it
// ended at.
std::string effective_origin(CURL* handle) {
  char* url = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
  return url != nullptr ? origin_of(url) : std::string();
}

}  // namespace

EasyHandlePool::Lease::Lease(EasyHandlePool& pool, Handle handle, std::uint64_t generation)
    : pool_(pool), handle_(std::move(handle)), generation_(generation) {}

// Uses the pool reference, so the pool must outlive its leases.
EasyHandlePool::Lease::~Lease() { pool_.give_back(std::move(handle_), generation_); }

EasyHandlePool::EasyHandlePool(std::size_t max_idle) : max_idle_(max_idle) {}

EasyHandlePool::Lease EasyHandlePool::acquire(std::string_view url) {
  const std::string origin = origin_of(url);
  Handle handle;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = generation_;
    if (!idle_.empty()) {
      auto match = std::find_if(idle_.rbegin(), idle_.rend(),
                                [&](const Idle& idle) { return idle.origin == origin; });
      // With no match the most recently returned handle is taken, whatever its origin.
      if (match == idle_.rend()) match = idle_.rbegin();
      handle = std::move(match->handle);
      // base() points one past a reverse iterator's element, hence the step: for the last of 3
      // handles it gives index 2.
      idle_.erase(std::next(match).base());
    }
  }
  if (!handle) {
    handle.reset(curl_easy_init());
    if (!handle) throw std::bad_alloc();
  }
  curl_easy_setopt(handle.get(), CURLOPT_SHARE, share_.get());
  // give_back resets the options, so this limit is set again on each loan.
  curl_easy_setopt(handle.get(), CURLOPT_MAXCONNECTS, 1L);
  return Lease(*this, std::move(handle), generation);
}

void EasyHandlePool::close() {
  std::vector<Idle> closing;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    closing.swap(idle_);
  }
}

void EasyHandlePool::give_back(Handle handle, std::uint64_t generation) {
  if (!handle) return;
  std::string origin = effective_origin(handle.get());
  // Drops the finished request's options, which point into memory that is gone by now; the
  // connection and the caches stay.
  curl_easy_reset(handle.get());
  Handle surplus;
  {
    std::lock_guard lock(mutex_);
    // A handle lent at generation 0 and returned after one close() meets 1 here and is dropped.
    if (generation != generation_) {
      surplus = std::move(handle);
    } else {
      idle_.push_back({std::move(handle), std::move(origin)});
      // With max_idle_ 20 the 21st handle pushes out the longest idle one; with 0 the handle just
      // added goes.
      if (idle_.size() > max_idle_) {
        surplus = std::move(idle_.front().handle);
        idle_.erase(idle_.begin());
      }
    }
  }
  // `surplus` closes its connection here, outside the lock.
}

}  // namespace zorvex::net
