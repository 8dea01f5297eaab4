#pragma once

#include "net/http_client.h"

#include <QColor>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex::ui {

// PNG bytes of a picture in one colour.
std::string png_bytes(int width, int height, QColor colour);

// Answers requests from a table by address; an address not in it fails as a refused
// connection. Records what was asked, from whichever thread.
class FakeSend {
 public:
  void answer(const std::string& url, long status, std::string body);
  void fail(const std::string& url);

  net::Response operator()(const net::Request& request);
  std::vector<net::Request> requests();

 private:
  std::mutex mutex_;
  std::map<std::string, net::Response> answers_;
  std::vector<net::Request> requests_;
};

}  // namespace zorvex::ui
