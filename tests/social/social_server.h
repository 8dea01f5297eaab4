#pragma once

#include "support/fake_https_server.h"

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex::testing {

// A fake launcher server for the social clients. Each "METHOD /decoded/path" answers what the
// test set (404 otherwise); every request is recorded; hold() makes requests wait until
// release(), so a client's read time-out can be seen.
class SocialServer {
 public:
  struct Answer {
    int status = 200;
    std::string body = "{}";
    std::string type = "application/json";
  };

  SocialServer();
  ~SocialServer();

  std::string origin() const { return server_.origin(); }
  void answer(const std::string& method_and_path, Answer answer);
  // Answers "METHOD /decoded/path" from the request itself (its query, its body); called on the
  // server's thread, before any fixed answer.
  using Responder = std::function<Answer(const httplib::Request&)>;
  void respond(const std::string& method_and_path, Responder responder);
  void hold();
  void release();
  void stop();

  std::vector<httplib::Request> requests();
  // Requests seen for "METHOD /decoded/path".
  std::size_t count(const std::string& method_and_path);
  void forget_requests();

 private:
  void handle(const httplib::Request& req, httplib::Response& res);

  FakeHttpsServer server_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  std::map<std::string, Answer> answers_;
  std::map<std::string, Responder> responders_;
  std::vector<httplib::Request> requests_;
};

}  // namespace zorvex::testing
