/*
 * Starts real child processes through start_detached and open_folder and checks how they run, how
 * failures are classified and how children are reaped. Each test builds its programs in a
 * temporary folder, mostly as small shell scripts that leave files behind as evidence. Tests that
 * depend on a program lookup point PATH at that folder for a while. Since the children run on
 * their own, results are polled with eventually, and has_exited is the call that collects a
 * finished child.
 */
#include "platform/process_launcher.h"
#include "support/eventually.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stream is a temporary, so the file is flushed and closed before its permissions change. That
// matters for programs, as Linux refuses to execute a file that is still open for writing.
void write_file(const fs::path& path, const std::string& text, fs::perms perms) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

constexpr fs::perms EXECUTABLE = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms READ_ONLY = fs::perms::owner_read | fs::perms::owner_write;

using testing::eventually;  // the child is a real process: wait for it, but never for long
using testing::read_file;

// An unreaped zombie still accepts signal 0, so the result is true only once the child has been
// collected.
bool is_zombie_or_gone(pid_t pid) {
  // A reaped child is gone entirely: signalling it fails, and it is no longer ours to wait for.
  return ::kill(pid, 0) == -1 && errno == ESRCH && ::waitpid(pid, nullptr, WNOHANG) == -1;
}

// Restores PATH after a test that points it at its own folder.
class SearchPath {
 public:
  // The old value is copied before the body runs, because setenv may invalidate the pointer from
  // getenv.
  explicit SearchPath(const std::string& value) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~SearchPath() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(ProcessLauncher, ScriptRunsInItsFolderInItsOwnSessionAndIsReaped) {
  testing::TempDir dir;
  const fs::path game = dir / "bin" / "game.exe";
  // ready.txt is written last, so once it exists the other traces are final. exec keeps the pid,
  // so the signal sent later reaches sleep itself and leaves no orphan.
  write_file(game,
             "#!/bin/sh\n"
             "pwd > where.txt\n"
             "if read line; then echo input > stdin.txt; fi\n"
             "echo done > ready.txt\n"
             "exec sleep 30\n",
             EXECUTABLE);

  StartResult started = start_detached(game, game.parent_path());
  ASSERT_EQ(started.failure, StartFailure::None) << started.error;
  ASSERT_TRUE(started.process);
  Process& process = *started.process;
  const pid_t pid = process.pid();

  ASSERT_TRUE(eventually([&] { return fs::exists(dir / "bin" / "ready.txt"); }));
  EXPECT_EQ(read_file(dir / "bin" / "where.txt"), fs::canonical(dir / "bin").string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "bin" / "stdin.txt"));  // standard input is empty
  // A process that leads its own session has a session id equal to its pid.
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_NE(::getsid(pid), ::getsid(0));
  EXPECT_FALSE(process.has_exited());

  ::kill(pid, SIGTERM);
  EXPECT_TRUE(eventually([&] { return process.has_exited(); }));
  // Asked again after the child was reaped: the answer has to stay true although the pid is no
  // longer there to wait for.
  EXPECT_TRUE(process.has_exited());
  EXPECT_TRUE(is_zombie_or_gone(pid));
}

TEST(ProcessLauncher, NativeProgramStartsDirectly) {
  testing::TempDir dir;
  const fs::path game = dir / "game.exe";
  // A native binary under an .exe name, with neither a script line nor an MZ header.
  fs::copy_file("/bin/true", game);
  fs::permissions(game, EXECUTABLE);

  StartResult started = start_detached(game, dir.path());
  ASSERT_EQ(started.failure, StartFailure::None) << started.error;
  const pid_t pid = started.process->pid();
  EXPECT_TRUE(eventually([&] { return started.process->has_exited(); }));
  EXPECT_TRUE(is_zombie_or_gone(pid));
}

TEST(ProcessLauncher, ClassifiesFailures) {
  testing::TempDir dir;
  // Each file has one flaw at most: plain.exe is a valid script without the execute bit,
  // broken.exe has the bit but no format the kernel knows, and game.exe is fine, so its row fails
  // on the working folder alone.
  write_file(dir / "plain.exe", "#!/bin/sh\nexit 0\n", READ_ONLY);
  write_file(dir / "game.exe", "#!/bin/sh\nexit 0\n", EXECUTABLE);
  write_file(dir / "broken.exe", "\x01\x02 nie program", EXECUTABLE);

  const struct {
    fs::path executable;
    fs::path working_dir;
    StartFailure expected;
  } cases[] = {
      {dir / "missing.exe", dir.path(), StartFailure::NotFound},
      {dir / "game.exe", dir / "no-such-folder", StartFailure::NotFound},
      {dir / "plain.exe", dir.path(), StartFailure::PermissionDenied},
      {dir / "broken.exe", dir.path(), StartFailure::Other},
  };
  for (const auto& c : cases) {
    const StartResult result = start_detached(c.executable, c.working_dir);
    EXPECT_EQ(result.failure, c.expected) << c.executable << " in " << c.working_dir;
    EXPECT_FALSE(result.process);
    EXPECT_FALSE(result.error.empty());
  }
  // The user reads the reason in Polish; the system's words are kept for the console.
  const StartResult broken = start_detached(dir / "broken.exe", dir.path());
  EXPECT_EQ(broken.error, "plik nie jest programem, który można uruchomić");
  EXPECT_EQ(broken.system_error, "Exec format error");
}

TEST(ProcessLauncher, WindowsProgramGoesThroughWineFromTheSearchPath) {
  testing::TempDir dir;
  const fs::path game = dir / "game" / "Game.EXE";
  // The length is given because the literal contains a NUL; without it the string would end after
  // three bytes. The execute bit is left out, since wine is what gets executed.
  write_file(game, std::string("MZ\x90\0\x03", 5), READ_ONLY);
  write_file(dir / "tools" / "wine", "#!/bin/sh\necho \"$1\" > wine-args.txt\n", EXECUTABLE);

  {
    // The system folders are not needed here: the script names /bin/sh in full and echo is built
    // into the shell.
    const SearchPath path(dir.path().string() + "/tools");
    StartResult started = start_detached(game, game.parent_path());
    ASSERT_EQ(started.failure, StartFailure::None) << started.error;
    EXPECT_TRUE(eventually([&] { return started.process->has_exited(); }));
    EXPECT_EQ(read_file(dir / "game" / "wine-args.txt"), game.string() + "\n");
  }
  {
    // Without wine, and an empty entry (the current folder) is never searched.
    const fs::path cwd = fs::current_path();
    // The fake wine now lies in the current folder, and the trailing colon in PATH adds an empty
    // entry that a shell would take as that folder. NeedsWine therefore shows the entry was
    // skipped.
    fs::current_path(dir / "tools");
    const SearchPath path(dir.path().string() + "/game:");
    const StartResult result = start_detached(game, game.parent_path());
    // Put back before the checks, as the current folder belongs to the whole process and this one
    // is about to be deleted.
    fs::current_path(cwd);
    EXPECT_EQ(result.failure, StartFailure::NeedsWine);
    EXPECT_FALSE(result.process);
  }
}

TEST(ProcessLauncher, FoldersOpenThroughXdgOpenAndOnlyWhenTheyExist) {
  testing::TempDir dir;
  fs::create_directories(dir / "Games" / "g1");
  write_file(dir / "tools" / "xdg-open", "#!/bin/sh\necho \"$1\" > \"$1/opened.txt\"\n", EXECUTABLE);
  const SearchPath path(dir.path().string() + "/tools");
  StartResult opened = open_folder(dir / "Games" / "g1");
  ASSERT_EQ(opened.failure, StartFailure::None) << opened.error;
  EXPECT_TRUE(eventually([&] { return opened.process->has_exited(); }));
  EXPECT_EQ(read_file(dir / "Games" / "g1" / "opened.txt"), (dir / "Games" / "g1").string() + "\n");

  write_file(dir / "Games" / "file.txt", "x", READ_ONLY);
  // A regular file is refused just like a missing path.
  EXPECT_EQ(open_folder(dir / "Games" / "file.txt").failure, StartFailure::NotFound);
  EXPECT_EQ(open_folder(dir / "Games" / "missing").failure, StartFailure::NotFound);
  // Destroyed before the outer SearchPath, so PATH goes back step by step to the value before the
  // test.
  const SearchPath no_opener(dir.path().string() + "/Games");
  const StartResult without = open_folder(dir / "Games" / "g1");
  EXPECT_EQ(without.failure, StartFailure::NotFound);
  EXPECT_EQ(without.error, "brak programu xdg-open");
}

TEST(Process, DroppedRunningChildIsReapedLater) {
  testing::TempDir dir;
  write_file(dir / "game.exe", "#!/bin/sh\nexec sleep 30\n", EXECUTABLE);
  pid_t pid = -1;
  {
    // The result goes out of scope while the child still runs, so nobody holds its Process any
    // more.
    StartResult started = start_detached(dir / "game.exe", dir.path());
    ASSERT_TRUE(started.process);
    pid = started.process->pid();
  }
  ::kill(pid, SIGTERM);
  // Any later poll collects it.
  Process other(-1);
  // The polled object has nothing to do with the child, so has_exited must also collect children
  // whose Process was dropped.
  EXPECT_TRUE(eventually([&] {
    other.has_exited();
    return is_zombie_or_gone(pid);
  }));
}

}  // namespace
}  // namespace zorvex::platform
