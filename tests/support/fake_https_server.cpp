#include "support/fake_https_server.h"

#include "tls/certificate_authority.h"

#include <fstream>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

namespace zorvex::testing {
namespace {

struct TestTls {
  std::filesystem::path folder;
  std::string ca_file;
  std::string cert_file;
  std::string key_file;
  std::string unrelated_ca_file;
};

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Keys are made once per test process: generating them is the slow part.
const TestTls& test_tls() {
  static const TestTls tls = [] {
    TestTls t;
    t.folder = std::filesystem::temp_directory_path() /
               ("zorvex-test-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(t.folder);
    const auto material = devtls::make_tls_material("Zorvex Test CA");
    const auto other = devtls::make_tls_material("Unrelated Test CA");
    t.ca_file = (t.folder / "ca.pem").string();
    t.cert_file = (t.folder / "server.pem").string();
    t.key_file = (t.folder / "server-key.pem").string();
    t.unrelated_ca_file = (t.folder / "unrelated-ca.pem").string();
    write(t.ca_file, material.ca.certificate);
    write(t.cert_file, material.server.certificate);
    write(t.key_file, material.server.private_key);
    write(t.unrelated_ca_file, other.ca.certificate);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("zorvex-test-tls-" + std::to_string(::getpid())),
                                  ignored);
    });
    return t;
  }();
  return tls;
}

}  // namespace

FakeHttpsServer::FakeHttpsServer()
    : server_(std::make_unique<httplib::SSLServer>(test_tls().cert_file.c_str(),
                                                   test_tls().key_file.c_str())) {
  if (!server_->is_valid()) throw std::runtime_error("fake HTTPS server: bad certificate");
}

FakeHttpsServer::~FakeHttpsServer() { stop(); }

void FakeHttpsServer::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake HTTPS server: no port");
  // The socket listens from bind on, so clients may connect before the accept loop runs.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server whose accept loop has begun; before that it would be lost and
  // the loop would run on for ever.
  while (!server_->is_running()) std::this_thread::yield();
}

void FakeHttpsServer::stop() {
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

const std::string& FakeHttpsServer::ca_file() { return test_tls().ca_file; }
const std::string& FakeHttpsServer::unrelated_ca_file() { return test_tls().unrelated_ca_file; }

}  // namespace zorvex::testing
