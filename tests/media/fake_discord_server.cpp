/*
 * Serves the Discord socket with one accepting thread and one thread per connection. serve() turns
 * received bytes into frames, records them, and answers with the test's reply or a default one.
 * mutex_ guards the records, the list of open sockets and the hold flag, and changed_ wakes the
 * answers held back. A socket belongs to its serve() thread, which alone closes it;
 * drop_connections() merely shuts it down.
 */
#include "media/fake_discord_server.h"

#include "support/eventually.h"

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorvex::testing {

using media::encode_ipc_frame;
using media::IpcOpcode;

// The socket is listening before the constructor returns, so a client created next can connect
// even if accept_loop() has not run yet.
FakeDiscordServer::FakeDiscordServer(const std::filesystem::path& folder)
    : path_(folder / "discord-ipc-0") {
  listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path_.c_str());
  if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_.get(), 8) != 0)
    throw std::runtime_error("the fake Discord socket cannot listen");
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  wake_read_ = UniqueFd(pipe_fds[0]);
  wake_write_ = UniqueFd(pipe_fds[1]);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeDiscordServer::~FakeDiscordServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    holding_ = false;
  }
  changed_.notify_all();
  (void)!::write(wake_write_.get(), "x", 1);
  // Joined first, because accept_loop() adds to open_fds_ and connections_; once it has ended, the
  // shutdown and the joins below miss no connection. The hold was lifted above, or a serve()
  // waiting on it would not end.
  acceptor_.join();
  drop_connections();
  for (std::thread& connection : connections_) connection.join();
  std::filesystem::remove(path_);
}

void FakeDiscordServer::set_reply(Reply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

void FakeDiscordServer::hold_answers() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void FakeDiscordServer::release() {
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
  }
  changed_.notify_all();
}

void FakeDiscordServer::drop_connections() {
  std::lock_guard lock(mutex_);
  // After the shutdown, recv() in serve() returns 0 and that thread closes the socket.
  // open_connections() therefore drops a moment later, and callers have to poll for it.
  for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
}

std::vector<FakeDiscordServer::Received> FakeDiscordServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<nlohmann::json> FakeDiscordServer::commands() const {
  std::vector<nlohmann::json> commands;
  // No lock is taken here, since received() takes it and the mutex is not recursive.
  for (const Received& frame : received())
    if (frame.opcode == static_cast<std::uint32_t>(IpcOpcode::Frame)) commands.push_back(frame.body);
  return commands;
}

int FakeDiscordServer::open_connections() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(open_fds_.size());
}

bool FakeDiscordServer::wait_for_commands(std::size_t count) const {
  return eventually([&] { return commands().size() >= count; });
}

void FakeDiscordServer::accept_loop() {
  int connection = 0;
  for (;;) {
    pollfd waiting[2] = {{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0) continue;
    if (waiting[1].revents) return;
    const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Listed under the lock before the thread starts, so serve() finds its own entry to erase.
    open_fds_.push_back(fd);
    connections_.emplace_back([this, fd, number = ++connection] { serve(fd, number); });
  }
}

void FakeDiscordServer::serve(int fd, int connection) {
  media::IpcFrameReader reader;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) break;
    reader.append(std::string_view(chunk, static_cast<std::size_t>(n)));
    while (std::optional<media::IpcFrame> frame = reader.next()) {
      Received got{frame->opcode, nlohmann::json::parse(frame->payload, nullptr, false),
                   connection};
      std::optional<std::string> answer;
      {
        std::unique_lock lock(mutex_);
        received_.push_back(got);
        changed_.notify_all();
        // Runs with mutex_ held, so a Reply must not call back into this server.
        if (reply_) answer = reply_(got);
        // A held command is already recorded, which lets wait_for_commands() return during the
        // hold. The wait frees the mutex so that release() can get in. Replies supplied by a test
        // are not held.
        if (!answer && got.opcode == static_cast<std::uint32_t>(IpcOpcode::Frame))
          changed_.wait(lock, [this] { return !holding_; });
      }
      if (!answer) {
        if (got.opcode == static_cast<std::uint32_t>(IpcOpcode::Handshake)) {
          answer = encode_ipc_frame(
              IpcOpcode::Frame,
              R"({"cmd":"DISPATCH","data":{"v":1,"user":{"id":"1","username":"tester"}},"evt":"READY","nonce":null})");
        } else if (got.opcode == static_cast<std::uint32_t>(IpcOpcode::Frame)) {
          nlohmann::json reply = {{"cmd", got.body.value("cmd", "")},
                                  {"data", got.body["args"].value("activity", nlohmann::json())},
                                  {"evt", nullptr},
                                  {"nonce", got.body.value("nonce", "")}};
          answer = encode_ipc_frame(IpcOpcode::Frame, reply.dump());
        } else {
          answer = std::string();
        }
      }
      // An empty answer sends nothing. MSG_NOSIGNAL keeps a client that has already closed from
      // ending the test process with SIGPIPE.
      if (!answer->empty()) ::send(fd, answer->data(), answer->size(), MSG_NOSIGNAL);
    }
  }
  std::lock_guard lock(mutex_);
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

}  // namespace zorvex::testing
