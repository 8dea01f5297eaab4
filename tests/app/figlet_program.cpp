/*
 * Runs the figlet program as a child process and returns its standard output split into rows. The
 * output travels through a pipe that is read to its end before the child is waited for, since a
 * child blocked on a full pipe would never exit.
 */
#include "app/figlet_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorvex::testing {

std::optional<std::vector<std::string>> figlet_rows(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);

  std::vector<char*> argv{const_cast<char*>(FIGLET_PROGRAM)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, FIGLET_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed, or read() would never report the end of the output.
  close(pipe_ends[1]);

  std::string output;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  // A child that could not execute the program may exit with 127, which also ends here.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;

  std::vector<std::string> rows;
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    // Without a final newline `end` is npos and substr() stops at the end of the text. "a\n\nb\n"
    // gives "a", "" and "b", with no empty row after the last newline.
    rows.push_back(output.substr(start, end - start));
    start = end == std::string::npos ? output.size() : end + 1;
  }
  return rows;
}

}  // namespace zorvex::testing
