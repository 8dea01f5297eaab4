#include "platform/instance_lock.h"

#include "core/os_error.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zorvex::platform {

InstanceLock::InstanceLock(const std::filesystem::path& home) {
  const auto file = home / FILE_NAME;
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    error_ = file.string() + ": " + os_error_text(errno);
    return;
  }
  // A record lock belongs to this process alone. A lock on the open file (flock) is shared with
  // every child forked from it, and a child that a library forks and that never reaches exec
  // would keep the HOME locked after the launcher has ended.
  struct flock whole_file {};
  whole_file.l_type = F_WRLCK;
  whole_file.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_SETLK, &whole_file) == 0) {
    state_ = State::Held;
    return;
  }
  state_ = errno == EACCES || errno == EAGAIN ? State::HeldElsewhere : State::Unavailable;
  if (state_ == State::Unavailable) error_ = file.string() + ": " + os_error_text(errno);
  ::close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zorvex::platform
