#include "platform/instance_lock.h"

#include "core/os_error.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zorvex::platform {

InstanceLock::InstanceLock(const std::filesystem::path& home) {
  const auto file = home / FILE_NAME;
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    error_ = file.string() + ": " + os_error_text(errno);
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    return;
  }
  state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
  if (state_ == State::Unavailable) error_ = file.string() + ": " + os_error_text(errno);
  ::close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zorvex::platform
