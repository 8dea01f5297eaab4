#pragma once

#include <sys/types.h>

namespace zorvex::platform {

// A child process this launcher started. has_exited() asks without waiting and reaps the child
// once it has ended, so no zombie is left behind. A Process dropped while its child still runs
// hands the child to a process-wide reaper that collects it at a later poll.
class Process {
 public:
  explicit Process(pid_t pid) : pid_(pid) {}
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }
  bool has_exited();

 private:
  void release();

  pid_t pid_ = -1;
  bool exited_ = false;
};

}  // namespace zorvex::platform
