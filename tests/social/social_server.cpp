/*
 * Sends every GET, POST and DELETE to one handler, which records the request, waits while the
 * server is held, then answers from a responder, a fixed answer or a 404. The handler runs on the
 * server's threads while tests set answers and read the log, so one mutex guards all the shared
 * state.
 */
#include "social_server.h"

namespace zorvex::testing {

SocialServer::SocialServer() {
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_.routes().Get(".*", handler);
  server_.routes().Post(".*", handler);
  server_.routes().Delete(".*", handler);
  // One request per connection: no idle kept-alive connection holds up stop().
  server_.routes().set_keep_alive_max_count(1);
  server_.start();
}

SocialServer::~SocialServer() { stop(); }

void SocialServer::stop() {
  // A handler still waiting on a hold would never finish and would keep the server from stopping,
  // so holds are lifted first.
  release();
  server_.stop();
}

void SocialServer::handle(const httplib::Request& req, httplib::Response& res) {
  std::unique_lock lock(mutex_);
  requests_.push_back(req);
  // The request is already recorded, so count() sees it while it is held. Waiting gives up the
  // mutex, which release() needs.
  released_.wait(lock, [this] { return !holding_; });
  const std::string key = req.method + " " + req.path;
  if (const auto responder = responders_.find(key); responder != responders_.end()) {
    // Copied because respond() may replace the entry once the mutex is free. The call runs
    // unlocked, so a responder may use this object's own methods.
    const Responder respond = responder->second;
    lock.unlock();
    const Answer answer = respond(req);
    res.status = answer.status;
    res.set_content(answer.body, answer.type.c_str());
    return;
  }
  const auto it = answers_.find(key);
  if (it == answers_.end()) {
    res.status = 404;
    res.set_content(R"({"error": "Nie ma takiej ścieżki"})", "application/json");
    return;
  }
  res.status = it->second.status;
  res.set_content(it->second.body, it->second.type.c_str());
}

void SocialServer::answer(const std::string& method_and_path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[method_and_path] = std::move(answer);
}

void SocialServer::respond(const std::string& method_and_path, Responder responder) {
  std::lock_guard lock(mutex_);
  responders_[method_and_path] = std::move(responder);
}

void SocialServer::hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void SocialServer::release() {
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
  }
  released_.notify_all();
}

std::vector<httplib::Request> SocialServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t SocialServer::count(const std::string& method_and_path) {
  std::lock_guard lock(mutex_);
  std::size_t seen = 0;
  for (const auto& req : requests_) seen += req.method + " " + req.path == method_and_path;
  return seen;
}

void SocialServer::forget_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace zorvex::testing
