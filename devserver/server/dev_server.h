#pragma once

#include "server/server_options.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zorvex::devserver {

struct StartResult {
  bool ok = false;
  std::string error;  // what stopped the start, in Polish
};

// The stand-in server on 127.0.0.1 over HTTPS. start() prepares the data folder (TLS files,
// publisher key, demo content, state database), binds, writes the deployment file and answers on
// a thread pool until stop().
class DevServer {
 public:
  explicit DevServer(ServerOptions options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  StartResult start();
  void stop();

  int port() const;
  std::string origin() const;
  std::string stream_origin() const;  // http://127.0.0.1:{stream port}: the radio streams
  std::filesystem::path ca_file() const;  // the CA that signs the server's certificate

 private:
  struct Running;
  ServerOptions options_;
  std::unique_ptr<Running> running_;
};

}  // namespace zorvex::devserver
