#pragma once

#include <functional>
#include <string>
#include <utility>

namespace zorvex {

// What plays a stream for the radio: libVLC in the program (VlcPlayer), a stand-in in tests.
class RadioPlayer {
 public:
  enum class State { Idle, Opening, Playing, Ended, Error };
  // Reported on the player's own thread; a listener must not call the player back from it.
  using Listener = std::function<void(State state)>;

  virtual ~RadioPlayer() = default;
  virtual void set_listener(Listener listener) = 0;
  // Opens the stream and starts it (asynchronously); false with the reason when it cannot.
  virtual std::pair<bool, std::string> start(const std::string& url, int volume) = 0;
  virtual void stop() = 0;
  // 0 to 100.
  virtual void set_volume(int volume) = 0;
  virtual State state() const = 0;
};

}  // namespace zorvex
