#include "core/background_release.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <malloc.h>
#include <unistd.h>

namespace zorvex {
namespace {

// Set for good once the worker has ended; a plain flag, so it can still be read while the
// process's other statics go.
std::atomic<bool> worker_ended = false;

class ReleaseWorker {
 public:
  ~ReleaseWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    // A child forked by a library (and ending through exit) has no worker thread to wait for.
    if (thread_.joinable()) {
      if (getpid() == started_in_) thread_.join();
      else thread_.detach();
    }
    worker_ended = true;
    for (auto& deletion : pending_) deletion();
  }

  void add(std::function<void()> deletion) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(deletion));
      if (!thread_.joinable()) {
        started_in_ = getpid();
        thread_ = std::thread([this] { run(); });
      }
    }
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;
      std::function<void()> deletion = std::move(pending_.front());
      pending_.pop_front();
      lock.unlock();
      deletion();
      deletion = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> pending_;
  bool stopping_ = false;
  pid_t started_in_ = 0;
  std::thread thread_;
};

}  // namespace

void delete_in_background(std::function<void()> deletion) {
  if (worker_ended) {
    deletion();
    return;
  }
  static ReleaseWorker worker;
  worker.add(std::move(deletion));
}

void give_back_freed_memory() { malloc_trim(0); }

}  // namespace zorvex
