#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zorvex::platform {

// How a child of the launcher starts. Always: standard input from /dev/null, none of the
// launcher's open files beyond the standard three, default signal handling with nothing blocked,
// and the program named by its full path (arguments[0]), never searched for or read by a shell.
struct SpawnOptions {
  std::filesystem::path working_dir;
  // A session of its own, so that it outlives the launcher and its terminal; otherwise a
  // process group of its own, which can be ended as a whole.
  bool own_session = false;
  int output_fd = -1;  // becomes its standard output when set
  int error_fd = -1;   // becomes its standard error when set
};

// 0 with `pid` set, or the system's error number.
int spawn(const std::vector<std::string>& arguments, const SpawnOptions& options, pid_t& pid);

}  // namespace zorvex::platform
