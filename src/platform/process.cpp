#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace zorvex::platform {
namespace {

// True once the child is gone: reaped now, or no longer ours to wait for (reaped elsewhere, or
// SIGCHLD ignored by someone so the system reaped it).
bool reap(pid_t pid) {
  for (;;) {
    const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
    if (result == pid) return true;
    if (result == 0) return false;
    if (errno != EINTR) return true;
  }
}

struct Orphans {
  std::mutex mutex;
  std::vector<pid_t> pids;
};

Orphans& orphans() {
  static Orphans instance;
  return instance;
}

void adopt_orphan(pid_t pid) {
  std::lock_guard lock(orphans().mutex);
  orphans().pids.push_back(pid);
}

void reap_orphans() {
  std::lock_guard lock(orphans().mutex);
  std::erase_if(orphans().pids, reap);
}

}  // namespace

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exited_(std::exchange(other.exited_, false)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    exited_ = std::exchange(other.exited_, false);
  }
  return *this;
}

Process::~Process() { release(); }

bool Process::has_exited() {
  reap_orphans();
  // Once reaped, the pid may be handed to an unrelated process: never ask about it again.
  if (!exited_ && pid_ > 0) exited_ = reap(pid_);
  return exited_ || pid_ <= 0;
}

void Process::release() {
  if (pid_ > 0 && !exited_ && !reap(pid_)) adopt_orphan(pid_);
  pid_ = -1;
}

}  // namespace zorvex::platform
