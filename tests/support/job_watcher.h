#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvex::testing {

// One progress report of a job, as its progress callback heard it.
struct Report {
  int progress = 0;
  std::string status;
  bool operator==(const Report&) const = default;
};

// A background job's progress and completion callbacks, as a dialog would hold them; the test
// waits for the completion.
class JobWatcher {
 public:
  // `also` hears each report too, on the job's thread.
  std::function<void(int, const std::string&)> progress(std::function<void(const Report&)> also = {}) {
    return [this, also](int progress, const std::string& status) {
      {
        std::lock_guard lock(mutex_);
        reports_.push_back({progress, status});
      }
      if (also) also({progress, status});
    };
  }
  std::function<void(bool, const std::string&)> completion() {
    return [this](bool success, const std::string& message) {
      std::lock_guard lock(mutex_);
      ++completions_;
      result_ = {success, message};
      done_.notify_all();
    };
  }
  std::pair<bool, std::string> wait() {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, std::chrono::seconds(30), [this] { return result_.has_value(); }))
      return {false, "no completion"};
    return *result_;
  }
  int completions() {
    std::lock_guard lock(mutex_);
    return completions_;
  }
  std::vector<Report> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<std::pair<bool, std::string>> result_;
  std::vector<Report> reports_;
  int completions_ = 0;
};

}  // namespace zorvex::testing
