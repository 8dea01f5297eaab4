#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace zorvex::platform {

struct ScriptOutcome {
  bool started = false;      // false: it never ran; see `error`
  bool exited = false;       // it ended by itself, with `exit_code`
  int exit_code = -1;
  int signal = 0;            // the signal that ended it, 0 when it exited
  bool terminated = false;   // terminate() was asked while it ran (or before it started)
  std::string error_output;  // everything it wrote to its error stream
  std::string error;         // why it could not be started or read, in the user's words
};

// One run of a script (or any program) and its wait. The program starts from an argument vector,
// never through a shell, in a process group of its own, with standard input from /dev/null and
// none of the launcher's open files. Its output is read line by line while its error stream is
// collected at the same time, so a script that fills either one never blocks.
class ScriptRun {
 public:
  // After terminate(), what is left of the group this long later is killed outright.
  static constexpr std::chrono::milliseconds KILL_GRACE{3000};

  using LineHandler = std::function<void(std::string_view line)>;

  ScriptRun() = default;
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // Runs `program` (an absolute path) with exactly `arguments` in `working_dir`; each output line
  // goes to `on_line` without its line break as it arrives. Returns once both streams have ended
  // and the program has exited. One run per object.
  ScriptOutcome run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& working_dir, const LineHandler& on_line);

  // From any thread: ends the program's whole process group, SIGTERM at once and SIGKILL for
  // what is left after KILL_GRACE. Asked before run(), the program is never started.
  void terminate();
  bool terminate_requested() const;

 private:
  struct Pipes;
  ScriptOutcome wait_for(pid_t pid, Pipes& pipes, const LineHandler& on_line);
  // The SIGKILL moment once terminate() was asked, as a poll() time-out in milliseconds.
  int kill_timeout_ms();

  mutable std::mutex mutex_;
  pid_t group_ = 0;  // the running program's process group; 0 before and after
  bool terminate_ = false;
  bool killed_ = false;
  std::chrono::steady_clock::time_point terminate_time_;
  int wake_fd_ = -1;  // written by terminate() so that the wait notices at once
};

}  // namespace zorvex::platform
