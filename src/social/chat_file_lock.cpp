/*
 * Gives out named locks with a time-out. One mutex protects the map of names, and each entry has
 * its own mutex, condition variable and `held` flag, so waiting for one name does not hold up
 * another. acquire() waits for the flag to clear and sets it, release() clears it and wakes a
 * waiter, and the guard from lock_file() pairs the two.
 */
#include "social/chat_file_lock.h"

#include <utility>

namespace zorvex {

ChatFileLock::Key& ChatFileLock::key(std::string_view file_path) {
  std::lock_guard lock(guard_);
  // Map nodes never move, so the reference stays good after the guard is let go.
  return keys_.try_emplace(std::string(file_path)).first->second;
}

ChatFileLock::Key* ChatFileLock::existing_key(std::string_view file_path) {
  std::lock_guard lock(guard_);
  const auto it = keys_.find(file_path);
  return it == keys_.end() ? nullptr : &it->second;
}

bool ChatFileLock::acquire(std::string_view file_path, std::chrono::milliseconds timeout) {
  Key& entry = key(file_path);
  std::unique_lock lock(entry.mutex);
  // The predicate form copes with spurious wake-ups, and a zero time-out still takes a key that is
  // free.
  if (!entry.freed.wait_for(lock, timeout, [&] { return !entry.held; })) return false;
  entry.held = true;
  return true;
}

void ChatFileLock::release(std::string_view file_path) {
  Key* entry = existing_key(file_path);
  if (!entry) return;
  {
    std::lock_guard lock(entry->mutex);
    if (!entry->held) return;
    entry->held = false;
  }
  entry->freed.notify_one();
}

ChatFileLock::LockContext ChatFileLock::lock_file(std::string_view file_path,
                                                  std::chrono::milliseconds timeout) {
  if (acquire(file_path, timeout)) return LockContext(this, std::string(file_path), {});
  return LockContext(nullptr, std::string(file_path),
                     "Nie można zablokować: " + std::string(file_path));
}

ChatFileLock::LockContext::LockContext(ChatFileLock* owner, std::string path, std::string error)
    : owner_(owner), path_(std::move(path)), error_(std::move(error)) {}

// The source loses its owner, so the key is released once, by the new guard.
ChatFileLock::LockContext::LockContext(LockContext&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

ChatFileLock::LockContext::~LockContext() {
  if (owner_) owner_->release(path_);
}

}  // namespace zorvex
