/*
 * Checks a lock with one holder per key, where waiting is limited by a timeout and the owner is
 * not tied to a thread. It is used directly through acquire and release, and through the guard
 * from lock_file, which releases at the end of its scope.
 */
#include "social/chat_file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono_literals;

TEST(ChatFileLockTest, AKeyHasOneHolderAndIsNotReentrant) {
  ChatFileLock lock;
  ASSERT_TRUE(lock.acquire("chat_ala_ola.json", 0ms));
  EXPECT_FALSE(lock.acquire("chat_ala_ola.json", 20ms));  // the same thread waits too
  EXPECT_TRUE(lock.acquire("chat_ala_ewa.json", 0ms));    // other keys are free
  lock.release("chat_ala_ola.json");
  EXPECT_TRUE(lock.acquire("chat_ala_ola.json", 0ms));
}

TEST(ChatFileLockTest, ReleaseOfAKeyNeverTakenOrAlreadyFreeDoesNothing) {
  ChatFileLock lock;
  lock.release("nigdy");
  ASSERT_TRUE(lock.acquire("klucz", 0ms));
  lock.release("klucz");
  lock.release("klucz");  // a second release must not let two holders in
  EXPECT_TRUE(lock.acquire("klucz", 0ms));
  // Fails if the extra release had been counted as a second free place.
  EXPECT_FALSE(lock.acquire("klucz", 0ms));
}

TEST(ChatFileLockTest, AnotherThreadMayReleaseAndWakesTheWaiter) {
  ChatFileLock lock;
  ASSERT_TRUE(lock.acquire("klucz", 0ms));
  std::atomic<bool> taken = false;
  // The two threads may run in either order; the waiter must get the key both ways. The 10 s are
  // only an upper limit.
  std::thread waiter([&] { taken = lock.acquire("klucz", 10s); });
  std::thread releaser([&] { lock.release("klucz"); });
  releaser.join();
  waiter.join();
  EXPECT_TRUE(taken);
}

TEST(ChatFileLockTest, TheGuardHoldsForItsScopeOrSaysWhyItCouldNot) {
  ChatFileLock lock;
  {
    const auto guard = lock.lock_file("chat_a_b.json", 0ms);
    ASSERT_TRUE(guard.held());
    EXPECT_TRUE(guard.error().empty());
    {
      const auto second = lock.lock_file("chat_a_b.json", 10ms);
      EXPECT_FALSE(second);
      EXPECT_EQ(second.error(), "Nie można zablokować: chat_a_b.json");
    }
    // The failed guard is already destroyed here, while the outer one still holds the key.
    EXPECT_FALSE(lock.acquire("chat_a_b.json", 0ms));  // a guard that got nothing frees nothing
  }
  EXPECT_TRUE(lock.acquire("chat_a_b.json", 0ms));
}

}  // namespace
}  // namespace zorvex
