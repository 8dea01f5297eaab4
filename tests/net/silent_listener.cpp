/*
 * Provides loopback ports for connection failures: a listener that accepts but never replies, and
 * a port where nobody listens.
 */
#include "silent_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zorvex::testing {
namespace {

constexpr int BACKLOG = 16;

// A socket bound to a free loopback port; `port` receives the number.
int bound_socket(int& port) {
  // Non-blocking, so the accept loop in connections() ends when the queue is empty.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

SilentListener::SilentListener() {
  socket_ = bound_socket(port_);
  if (::listen(socket_, BACKLOG) != 0) throw std::runtime_error("listen");
}

SilentListener::~SilentListener() { ::close(socket_); }

// Connections queue in the system until this call, which closes them and returns the running
// total.
int SilentListener::connections() {
  for (int fd; (fd = ::accept(socket_, nullptr, nullptr)) >= 0;) {
    ::close(fd);
    ++taken_;
  }
  return taken_;
}

// The system picks a free port, which is released before returning, so connecting is refused
// unless another process takes it.
int closed_port() {
  int port = 0;
  ::close(bound_socket(port));
  return port;
}

}  // namespace zorvex::testing
