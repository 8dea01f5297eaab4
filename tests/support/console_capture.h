#pragma once

#include "core/console.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex::testing {

// Collects console lines while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    console::set_sink([this](std::string_view text) {
      std::lock_guard lock(*mutex_);
      lines_.emplace_back(text);
    });
  }
  ~ConsoleCapture() { console::set_sink({}); }

  std::vector<std::string> lines() const {
    std::lock_guard lock(*mutex_);
    return lines_;
  }
  bool contains(std::string_view text) const {
    std::lock_guard lock(*mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  void clear() {
    std::lock_guard lock(*mutex_);
    lines_.clear();
  }
  std::string joined() const {
    std::lock_guard lock(*mutex_);
    std::string all;
    for (const auto& l : lines_) all += l + "\n";
    return all;
  }

 private:
  // On the heap: ThreadSanitizer forgets a mutex whose memory is freed, but not one on a stack
  // frame that a later test reuses for a mutex of its own, and would see a false lock cycle
  // through the console's lock.
  std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
  std::vector<std::string> lines_;
};

}  // namespace zorvex::testing
