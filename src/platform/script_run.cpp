/*
 * Runs a script in a child process, passes its standard output on line by line and collects its
 * error output until it ends. run() creates the pipes and starts the child, and wait_for() polls
 * the streams, the process and a wake descriptor, then reaps the child. terminate() may be called
 * from another thread: it sends SIGTERM to the process group and wakes the poll, and the waiting
 * thread sends SIGKILL once the grace time is over. mutex_ guards the group id, the wake
 * descriptor and the termination state they share.
 */
#include "platform/script_run.h"

#include "core/os_error.h"
#include "platform/spawn.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvex::platform {
namespace {

constexpr std::size_t READ_BLOCK = 4096;

// In the user's words: the dialog shows it after "Błąd aktualizacji: ".
std::string system_text(int error_number) { return os_error_text(error_number); }

// Sets the descriptor to -1, so closing it a second time does nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A descriptor that becomes readable when the process ends. -1 where the system has none; the
// wait then blocks once the streams have ended.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Hands complete lines of the output to the handler; the last piece may lack its line break.
class LineSplitter {
 public:
  // Keeps only a reference, so the handler must outlive the splitter.
  explicit LineSplitter(const ScriptRun::LineHandler& on_line) : on_line_(on_line) {}
  void add(std::string_view piece) {
    // "ab\ncd" emits "ab" and keeps "cd"; a following "e\n" then emits "cde".
    pending_ += piece;
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
      emit(std::string_view(pending_).substr(start, end - start));
    pending_.erase(0, start);
  }
  void finish() {
    if (!pending_.empty()) emit(pending_);
    pending_.clear();
  }

 private:
  void emit(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (on_line_) on_line_(line);
  }
  const ScriptRun::LineHandler& on_line_;
  std::string pending_;
};

}  // namespace

struct ScriptRun::Pipes {
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  int process = -1;  // pidfd
  // Closes whatever is still open on each way out of run(), early returns included.
  ~Pipes() {
    for (int* fd : {&out[0], &out[1], &err[0], &err[1], &process}) close_fd(*fd);
  }
};

ScriptOutcome ScriptRun::run(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             const std::filesystem::path& working_dir, const LineHandler& on_line) {
  ScriptOutcome outcome;
  Pipes pipes;
  if (::pipe2(pipes.out.data(), O_CLOEXEC) != 0 || ::pipe2(pipes.err.data(), O_CLOEXEC) != 0) {
    outcome.error = system_text(errno);
    return outcome;
  }
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());

  pid_t pid = -1;
  {
    // Held from the check of terminate_ until group_ is stored, so a terminate() either prevents
    // the start or finds a group to signal.
    std::lock_guard lock(mutex_);
    if (terminate_) {
      outcome.terminated = true;
      outcome.error = "przerwano przed uruchomieniem";
      return outcome;
    }
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
      outcome.error = system_text(errno);
      return outcome;
    }
    const int error = spawn(argv, {working_dir, false, pipes.out[1], pipes.err[1]}, pid);
    if (error != 0) {
      close_fd(wake_fd_);
      outcome.error = system_text(error);
      return outcome;
    }
    group_ = pid;
  }
  // The parent must give up its write ends, or the read ends would never report end of file.
  close_fd(pipes.out[1]);
  close_fd(pipes.err[1]);
  pipes.process = open_pidfd(pid);
  outcome = wait_for(pid, pipes, on_line);
  outcome.started = true;
  std::lock_guard lock(mutex_);
  // Tells that termination was requested, even if the script ended by itself before the signal
  // arrived.
  outcome.terminated = terminate_;
  // Closed under the lock so that terminate() cannot write to a descriptor number that has since
  // been reused.
  close_fd(wake_fd_);
  return outcome;
}

ScriptOutcome ScriptRun::wait_for(pid_t pid, Pipes& pipes, const LineHandler& on_line) {
  ScriptOutcome outcome;
  LineSplitter lines(on_line);
  std::array<char, READ_BLOCK> block{};
  bool out_open = true;
  bool err_open = true;
  bool ended = false;  // the process has exited (it stays unreaped, so its group id stays ours)
  // Goes on until both streams have ended and the process has exited. Without a pidfd the streams
  // alone decide, and waitpid() below does the blocking.
  while (out_open || err_open || (!ended && pipes.process >= 0)) {
    // poll() skips negative descriptors, which is how a finished stream or process drops out while
    // the positions stay fixed.
    std::array<pollfd, 4> watched{{{out_open ? pipes.out[0] : -1, POLLIN, 0},
                                   {err_open ? pipes.err[0] : -1, POLLIN, 0},
                                   {ended ? -1 : pipes.process, POLLIN, 0},
                                   {wake_fd_, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(), kill_timeout_ms());
    if (ready < 0) {
      if (errno == EINTR) continue;
      outcome.error = system_text(errno);
      std::lock_guard lock(mutex_);  // it can no longer be watched: do not leave it running
      ::kill(-group_, SIGKILL);
      break;
    }
    // The counter is emptied, or poll() would return at once from then on. The next round works
    // out the new time-out.
    if (watched[3].revents) {
      std::uint64_t ignored = 0;
      [[maybe_unused]] const auto n = ::read(wake_fd_, &ignored, sizeof ignored);
    }
    if (watched[2].revents) ended = true;
    for (int stream = 0; stream < 2; ++stream) {
      // Any event counts, not just POLLIN: a closed pipe may report only a hang-up, and the read
      // then returns 0.
      if (!watched[stream].revents) continue;
      const ssize_t n = ::read(watched[stream].fd, block.data(), block.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      const std::string_view piece(block.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
      if (n <= 0) {
        (stream == 0 ? out_open : err_open) = false;
        if (stream == 0) lines.finish();
      } else if (stream == 0) {
        lines.add(piece);
      } else {
        outcome.error_output += piece;
      }
    }
  }

  {
    // Reaped, the id may soon name another process: never signal the group again.
    std::lock_guard lock(mutex_);
    group_ = 0;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    if (outcome.error.empty()) outcome.error = system_text(errno);
    return outcome;
  }
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

// Gives poll() its time-out: -1 waits without limit, before a request and after the kill. With a
// grace of 5 s and a request made 2 s ago it would return 3000.
int ScriptRun::kill_timeout_ms() {
  std::lock_guard lock(mutex_);
  if (!terminate_ || killed_) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      terminate_time_ + KILL_GRACE - std::chrono::steady_clock::now());
  if (left.count() > 0) return static_cast<int>(left.count());
  ::kill(-group_, SIGKILL);
  killed_ = true;
  return -1;
}

void ScriptRun::terminate() {
  std::lock_guard lock(mutex_);
  // A repeated call must not restart the grace time.
  if (terminate_) return;
  terminate_ = true;
  terminate_time_ = std::chrono::steady_clock::now();
  // The group is 0 before the start and after the end; kill() with 0 would signal the launcher's
  // own group.
  if (group_ > 0) ::kill(-group_, SIGTERM);
  // The waiting thread may be in poll() without a time-out, so it has to be woken to start
  // counting the grace time.
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake_fd_, &one, sizeof one);
  }
}

bool ScriptRun::terminate_requested() const {
  std::lock_guard lock(mutex_);
  return terminate_;
}

}  // namespace zorvex::platform
