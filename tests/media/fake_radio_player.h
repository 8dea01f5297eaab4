/*
 * A radio player for tests that makes no sound and records its calls in a shared Log. The code
 * under test owns the FakePlayer while the test holds the same Log, reads calls and volumes from
 * it, and pushes states in through report().
 */
#pragma once

#include "media/radio_player.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex::testing {

// Plays nothing; remembers what it was asked and reports the states a test gives it.
class FakePlayer final : public RadioPlayer {
 public:
  struct Log {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<int> volumes;
    Listener listener;
    State state = State::Idle;
    bool refuse = false;
  };
  explicit FakePlayer(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void set_listener(Listener listener) override {
    std::lock_guard lock(log_->mutex);
    log_->listener = std::move(listener);
  }
  std::pair<bool, std::string> start(const std::string& url, int volume) override {
    std::lock_guard lock(log_->mutex);
    log_->calls.push_back("start " + url);
    log_->volumes.push_back(volume);
    // By now the refused call and its volume are recorded, while the state stays as it was.
    if (log_->refuse) return {false, "odtwarzacz odmówił"};
    log_->state = State::Opening;
    return {true, {}};
  }
  void stop() override {
    std::lock_guard lock(log_->mutex);
    log_->calls.push_back("stop");
    log_->state = State::Idle;
  }
  void set_volume(int volume) override {
    std::lock_guard lock(log_->mutex);
    log_->volumes.push_back(volume);
  }
  State state() const override {
    std::lock_guard lock(log_->mutex);
    return log_->state;
  }

 private:
  std::shared_ptr<Log> log_;
};

// Reports `state` as the player's thread would, after recording it as the player's state.
inline void report(FakePlayer::Log& log, RadioPlayer::State state) {
  RadioPlayer::Listener listener;
  {
    std::lock_guard lock(log.mutex);
    log.state = state;
    listener = log.listener;
  }
  // Called outside the lock, since a listener that asks the player for its state() or stops it
  // would lock the same mutex and hang.
  if (listener) listener(state);
}

}  // namespace zorvex::testing
