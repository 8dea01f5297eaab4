#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace zorvex {

// Serialises work on one chat copy at a time: each key (a file name) is a lock that at most one
// holder has. Keys are made on first use and kept for the life of the registry.
//
// A key is a timed binary semaphore rather than a mutex: it is not re-entrant (a second acquire
// waits, also on the same thread), and any thread may release it, which a mutex does not allow.
class ChatFileLock {
 public:
  static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{10000};

  // Holds a key from lock_file() until it goes out of scope.
  class LockContext {
   public:
    LockContext(LockContext&& other) noexcept;
    LockContext& operator=(LockContext&&) = delete;
    LockContext(const LockContext&) = delete;
    ~LockContext();

    bool held() const { return owner_ != nullptr; }
    explicit operator bool() const { return held(); }
    // Why the key could not be taken: "Nie można zablokować: {path}"; empty while held.
    const std::string& error() const { return error_; }

   private:
    friend class ChatFileLock;
    LockContext(ChatFileLock* owner, std::string path, std::string error);

    ChatFileLock* owner_;
    std::string path_;
    std::string error_;
  };

  ChatFileLock() = default;
  ChatFileLock(const ChatFileLock&) = delete;
  ChatFileLock& operator=(const ChatFileLock&) = delete;

  // Takes the key, waiting at most `timeout`; false when it stayed held that long.
  bool acquire(std::string_view file_path, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);
  // Frees the key if it is held, whoever took it; a key never taken is left alone.
  void release(std::string_view file_path);
  // acquire() for the life of the returned guard; a guard that could not take the key is empty
  // and says why.
  [[nodiscard]] LockContext lock_file(std::string_view file_path,
                                      std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);

 private:
  struct Key {
    std::mutex mutex;
    std::condition_variable freed;
    bool held = false;
  };

  Key& key(std::string_view file_path);
  Key* existing_key(std::string_view file_path);

  std::mutex guard_;  // the map only; never held while waiting for a key
  std::map<std::string, Key, std::less<>> keys_;
};

}  // namespace zorvex
