/*
 * Opens a file for writing without following a link in its last path component.
 */
#include "install/no_follow_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zorvex {

int open_file_replacing_link(int dir, const std::string& name) {
  const auto open_it = [&] {
    return ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  };
  int fd = open_it();
  // O_NOFOLLOW fails with ELOOP on a link; unlinkat removes the link itself, not its target, and
  // the open is tried once more.
  if (fd < 0 && errno == ELOOP && ::unlinkat(dir, name.c_str(), 0) == 0) fd = open_it();
  return fd;
}

}  // namespace zorvex
