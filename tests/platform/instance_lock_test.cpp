/*
 * Checks that one process at a time holds the lock on a home folder and that destroying the holder
 * frees it. The rival has to be another process, so the tests fork and carry its result back in
 * the exit status.
 */
#include "platform/instance_lock.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace zorvex::platform {
namespace {

// What a second launcher, a process of its own, finds on `home`.
InstanceLock::State seen_by_another_process(const std::filesystem::path& home) {
  const pid_t child = ::fork();
  // _exit does not return, so the temporary lock is never destroyed; the kernel drops it with the
  // process.
  if (child == 0) ::_exit(static_cast<int>(InstanceLock(home).state()));
  int status = 0;
  // A child that crashed counts as Unavailable, which no caller here expects.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return InstanceLock::State::Unavailable;
  return static_cast<InstanceLock::State>(WEXITSTATUS(status));
}

TEST(InstanceLock, OneLauncherPerHomeUntilItEnds) {
  testing::TempDir home;
  testing::TempDir other_home;
  auto first = std::make_unique<InstanceLock>(home.path());
  EXPECT_EQ(first->state(), InstanceLock::State::Held);
  EXPECT_EQ(seen_by_another_process(home.path()), InstanceLock::State::HeldElsewhere);
  EXPECT_EQ(seen_by_another_process(other_home.path()), InstanceLock::State::Held);

  first.reset();
  EXPECT_EQ(seen_by_another_process(home.path()), InstanceLock::State::Held);
  EXPECT_EQ(InstanceLock(home / "missing").state(), InstanceLock::State::Unavailable);
}

TEST(InstanceLock, AChildForkedWithoutExecDoesNotKeepTheHomeLocked) {
  testing::TempDir home;
  auto first = std::make_unique<InstanceLock>(home.path());
  ASSERT_EQ(first->state(), InstanceLock::State::Held);

  // A child that a library forked and that hangs before exec: it waits until the pipe closes.
  int hang[2];
  ASSERT_EQ(::pipe(hang), 0);
  // The fork copies every open descriptor, including those behind the lock.
  const pid_t stuck = ::fork();
  if (stuck == 0) {
    ::close(hang[1]);
    char byte;
    // read returns 0 only when all write ends are closed, so the child closes its own first.
    while (::read(hang[0], &byte, 1) > 0) {}
    ::_exit(0);
  }
  ::close(hang[0]);

  first.reset();
  EXPECT_EQ(seen_by_another_process(home.path()), InstanceLock::State::Held);

  ::close(hang[1]);
  ASSERT_EQ(::waitpid(stuck, nullptr, 0), stuck);
}

}  // namespace
}  // namespace zorvex::platform
