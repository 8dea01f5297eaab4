/*
 * Starts a child process through posix_spawn with chosen descriptors, signal state and process
 * group. A short-lived setup object turns the options into file actions and attributes, which
 * spawn() passes on with the argument vector and the launcher's own environment; both are released
 * when spawn() returns. The child carries out the file actions in the order they were added, so
 * that order matters.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace zorvex::platform {
namespace {

class SpawnSetup {
 public:
  explicit SpawnSetup(const SpawnOptions& options) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.output_fd >= 0)
      posix_spawn_file_actions_adddup2(&actions_, options.output_fd, STDOUT_FILENO);
    if (options.error_fd >= 0)
      posix_spawn_file_actions_adddup2(&actions_, options.error_fd, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions_, options.working_dir.c_str());
    // Comes after the dup2 actions: closing from 3 upwards first would take away the descriptors
    // they copy from.
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);

    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    // Ignored signals stay ignored across an exec, so they are put back to their defaults here.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.own_session) {
      flags |= POSIX_SPAWN_SETSID;
    } else {
      posix_spawnattr_setpgroup(&attributes_, 0);  // a group of its own, led by the program
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

int spawn(const std::vector<std::string>& arguments, const SpawnOptions& options, pid_t& pid) {
  // posix_spawn wants a null-terminated array of non-const pointers; they point into `arguments`,
  // which outlives the call. The first argument is also the path, so the list must not be empty.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const SpawnSetup setup(options);
  // posix_spawn, not posix_spawnp: the program is named by its full path and never by a search.
  return ::posix_spawn(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
}

}  // namespace zorvex::platform
