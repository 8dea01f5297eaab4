#include "platform/instance_lock.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace zorvex::platform {
namespace {

TEST(InstanceLock, OneLauncherPerHomeUntilItEnds) {
  testing::TempDir home;
  testing::TempDir other_home;
  auto first = std::make_unique<InstanceLock>(home.path());
  EXPECT_EQ(first->state(), InstanceLock::State::Held);
  EXPECT_EQ(InstanceLock(home.path()).state(), InstanceLock::State::HeldElsewhere);
  EXPECT_EQ(InstanceLock(other_home.path()).state(), InstanceLock::State::Held);

  // Another process sees it held, as a second launcher would.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(InstanceLock(home.path()).state() == InstanceLock::State::HeldElsewhere ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  first.reset();
  EXPECT_EQ(InstanceLock(home.path()).state(), InstanceLock::State::Held);
  EXPECT_EQ(InstanceLock(home / "missing").state(), InstanceLock::State::Unavailable);
}

}  // namespace
}  // namespace zorvex::platform
