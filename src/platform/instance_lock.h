#pragma once

#include <filesystem>
#include <string>

namespace zorvex::platform {

// One launcher per HOME: an exclusive lock on a file in HOME, held for as long as this object
// lives and given up by the system when the process ends, however it ends. It is a lock of the
// process (a second object in the same process does not see it, and closing that object's file
// would give it up), so a program makes one.
class InstanceLock {
 public:
  static constexpr const char* FILE_NAME = "launcher.lock";

  enum class State {
    Held,            // this process is the only launcher on this HOME
    HeldElsewhere,   // another launcher holds it
    Unavailable,     // the lock file cannot be made; `error` tells why
  };

  explicit InstanceLock(const std::filesystem::path& home);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
  std::string error_;
};

}  // namespace zorvex::platform
