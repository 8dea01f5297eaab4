/*
 * Plays a download server whose faults can be set for each archive: failing answers, ignored or
 * misplaced ranges, a missing length, a dropped connection or a body held back until released. The
 * constructor registers the routes, and a request handler then logs the call, applies the
 * archive's settings and hands over a provider that writes the body in pieces. Handlers run on the
 * server's threads, so one mutex guards the log, the archives and the addresses, and a condition
 * variable wakes held bodies on release or shutdown.
 */
#include "install/archive_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <utility>

namespace zorvex::testing {
namespace {

// The part of a body that goes out even while the archive is held, so that a client has some bytes
// to show or keep.
constexpr std::size_t FIRST_PIECE = 64 * 1024;

}  // namespace

ArchiveServer::ArchiveServer() {
  auto& routes = server_.routes();
  // cpp-httplib sends HEAD requests to the Get handler as well, which is why serve_archive looks
  // at the method.
  routes.Get(R"(/files/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    serve_archive(req.matches[1], req, res);
  });
  routes.Get(R"(/games/([^/]+)/download)",
             [this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(mutex_);
               log_.push_back({"GET", req.path, {}, {}, {}});
               const auto it = addresses_.find(req.matches[1]);
               if (it == addresses_.end()) {
                 res.status = 404;
                 return;
               }
               res.set_content(nlohmann::json({{"url", it->second}}).dump(), "application/json");
             });
  routes.Put(R"(/api/users/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    log_.push_back({"PUT", req.path, {}, req.get_header_value("Authorization"), req.body});
    res.set_content("{}", "application/json");
  });
}

ArchiveServer::~ArchiveServer() {
  {
    // Held bodies wait on server threads. They are told to stop before server_.stop(), which would
    // otherwise wait for threads that no one releases.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  server_.stop();
}

void ArchiveServer::add(const std::string& name, Archive archive) {
  std::lock_guard lock(mutex_);
  archives_[name] = std::move(archive);
}

void ArchiveServer::add_download_address(const std::string& id, const std::string& url) {
  std::lock_guard lock(mutex_);
  addresses_[id] = url;
}

void ArchiveServer::start() { server_.start(); }

std::string ArchiveServer::url(const std::string& name) const {
  return origin() + "/files/" + name;
}

void ArchiveServer::release(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    archives_[name].hold = false;
  }
  released_.notify_all();
}

std::vector<ArchiveServer::Logged> ArchiveServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<ArchiveServer::Logged> ArchiveServer::requests(const std::string& method,
                                                           const std::string& path) const {
  std::vector<Logged> matching;
  // Goes through the copy that the other overload returns, so the mutex is not held while
  // comparing and is not locked twice.
  for (const Logged& logged : requests())
    if (logged.method == method && logged.path == path) matching.push_back(logged);
  return matching;
}

void ArchiveServer::serve_archive(const std::string& name, const httplib::Request& req,
                                  httplib::Response& res) {
  std::unique_lock lock(mutex_);
  log_.push_back({req.method, req.path, req.get_header_value("Range"), {}, {}});
  const auto found = archives_.find(name);
  if (found == archives_.end()) {
    res.status = 404;
    return;
  }
  Archive& archive = found->second;
  const bool is_head = req.method == "HEAD";
  // HEAD neither fails nor uses up a failure: with fail_first = 2, a HEAD followed by three GETs
  // gives two failures and then the archive.
  if (!is_head && archive.fail_first > 0) {
    --archive.fail_first;
    res.status = archive.fail_status;
    return;
  }
  // Clearing the ranges makes the library send the whole body, and the headers set here label it
  // as a partial answer from byte 0. For a body of 100 bytes that is "bytes 0-99/100", whatever
  // range was asked for.
  if (!is_head && archive.misplace_range && !req.ranges.empty()) {
    const_cast<httplib::Request&>(req).ranges.clear();
    res.status = 206;
    res.set_header("Content-Range", "bytes 0-" + std::to_string(archive.body.size() - 1) + "/" +
                                        std::to_string(archive.body.size()));
  }
  // cpp-httplib answers Range on its own; a server that ignores it must not see the ranges. The
  // request belongs to the server, which hands it to us as const.
  if (!archive.honour_range) const_cast<httplib::Request&>(req).ranges.clear();
  if (req.ranges.empty() && res.status != 206) res.status = 200;

  // The provider runs after this handler has returned and the lock is gone, so it works on its own
  // copy of the body.
  const std::string body = archive.body;
  std::optional<std::size_t> break_at;
  // Taking the value out makes the break happen once; a retry gets the full body. A GET whose
  // ranges were cleared above counts as a full one.
  if (!is_head && req.ranges.empty())
    break_at = std::exchange(archive.break_first_at, std::nullopt);
  lock.unlock();

  // Sends the first piece, waits while the archive is held, then sends the rest. With a body of
  // 200,000 bytes and a break at 100,000 it writes 65,536 bytes, then 34,464, and returns false,
  // which ends the connection short of the promised length.
  auto provider = [this, name, body, break_at](std::size_t offset, std::size_t length,
                                               httplib::DataSink& sink) {
    std::size_t end = offset + length;
    if (break_at) end = std::min(end, *break_at);
    const std::size_t first = std::min(end, offset + FIRST_PIECE);
    if (first > offset && !sink.write(body.data() + offset, first - offset)) return false;
    if (!wait_while_held(name, sink)) return false;
    if (end > first && !sink.write(body.data() + first, end - first)) return false;
    if (break_at && *break_at < offset + length) return false;  // drop the connection
    if (!sink.is_writable()) return false;
    return true;
  };
  if (archive.send_length) {
    res.set_content_provider(body.size(), "application/zip", provider);
  } else {
    res.set_chunked_content_provider(
        "application/zip",
        [provider, size = body.size()](std::size_t offset, httplib::DataSink& sink) {
          // Without a known length the library keeps calling until done() is called. The first
          // call sends everything that remains, and the next finds the offset at the end.
          if (offset >= size) {
            sink.done();
            return true;
          }
          return provider(offset, size - offset, sink);
        });
  }
}

bool ArchiveServer::wait_while_held(const std::string& name, httplib::DataSink& sink) {
  std::unique_lock lock(mutex_);
  // The archive is looked up again on each pass because release() changes it under the same mutex.
  // Waiting in steps of 10 ms lets the loop also notice a client that has hung up, which no
  // notification would tell it.
  while (archives_[name].hold && !stopping_) {
    if (!sink.is_writable()) return false;
    released_.wait_for(lock, std::chrono::milliseconds(10));
  }
  // False at shutdown makes the provider give up the rest of the body.
  return !stopping_;
}

}  // namespace zorvex::testing
