#pragma once

#include "support/fake_https_server.h"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorvex::testing {

// A launcher server for downloads: archives under /files/{name}, the download address query
// "/games/{id}/download" and the installation report. Every request is logged.
class ArchiveServer {
 public:
  struct Archive {
    std::string body;
    bool honour_range = true;
    bool send_length = true;  // false: chunked, no Content-Length and no size from HEAD
    int fail_first = 0;       // so many GETs answer fail_status first
    int fail_status = 503;
    bool misplace_range = false;  // a ranged GET gets the whole body, labelled as from byte 0
    std::optional<std::size_t> break_first_at;  // the first full GET drops after this many bytes
    bool hold = false;  // bodies stop after their first piece until released
  };
  struct Logged {
    std::string method;
    std::string path;
    std::string range;          // the Range header, empty when absent
    std::string authorization;  // the Authorization header, empty when absent
    std::string body;
  };

  ArchiveServer();
  ~ArchiveServer();

  // Call before start().
  void add(const std::string& name, Archive archive);
  // "/games/{id}/download" answers {"url": ...} for these ids.
  void add_download_address(const std::string& id, const std::string& url);
  void start();

  std::string url(const std::string& name) const;
  std::string origin() const { return server_.origin(); }

  // Lets held bodies go on.
  void release(const std::string& name);
  std::vector<Logged> requests() const;
  std::vector<Logged> requests(const std::string& method, const std::string& path) const;

 private:
  void serve_archive(const std::string& name, const httplib::Request& req, httplib::Response& res);
  bool wait_while_held(const std::string& name, httplib::DataSink& sink);

  FakeHttpsServer server_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::map<std::string, Archive> archives_;
  std::map<std::string, std::string> addresses_;
  std::vector<Logged> log_;
};

}  // namespace zorvex::testing
