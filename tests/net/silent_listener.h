#pragma once

namespace zorvex::testing {

// A TCP port on 127.0.0.1 that takes connections and never says a word, so a TLS handshake
// with it can only time out. Counts the connections made to it.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }
  // Connections made so far (the kernel completes them without the listener's help).
  int connections();

 private:
  int socket_ = -1;
  int port_ = 0;
  int taken_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closed_port();

}  // namespace zorvex::testing
