#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace zorvex::testing {

// An HTTPS server on 127.0.0.1 with a port of its own, for tests that need exact answers
// (statuses, broken bodies, delays). Its certificate is signed by a test CA whose PEM file is
// ca_file(); clients that trust it connect, others are refused.
//
//   FakeHttpsServer server;
//   server.routes().Get("/health", [](const auto&, auto& res) { res.status = 503; });
//   server.start();
//   ... request server.origin() + "/health" ...
class FakeHttpsServer {
 public:
  FakeHttpsServer();
  ~FakeHttpsServer();
  FakeHttpsServer(const FakeHttpsServer&) = delete;
  FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

  httplib::Server& routes() { return *server_; }
  void start();
  void stop();

  int port() const { return port_; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The trusted roots that accept this server (shared by every fake server of the process).
  static const std::string& ca_file();
  // A CA file that does not sign this server: clients trusting only it must refuse.
  static const std::string& unrelated_ca_file();

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace zorvex::testing
