#pragma once

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

namespace zorvex::testing {

// A radio stream host on 127.0.0.1 over plain HTTP, as the launcher's stream host is: every
// path under /listen/ plays the stand-in server's silent MP3 at real speed.
class StreamServer {
 public:
  StreamServer();
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int listeners_served() const { return served_.load(); }

 private:
  httplib::Server server_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> served_ = 0;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace zorvex::testing
