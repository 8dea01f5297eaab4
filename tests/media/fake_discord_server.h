#pragma once

#include "core/unique_fd.h"
#include "media/discord_ipc_frame.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zorvex::testing {

// A stand-in for the Discord program's IPC socket, in this process: it accepts connections at
// `folder`/discord-ipc-0, records every frame, answers the handshake with READY and each command
// with a success carrying its nonce, unless told otherwise.
class FakeDiscordServer {
 public:
  struct Received {
    std::uint32_t opcode = 0;
    nlohmann::json body;
    int connection = 0;  // 1 for the first connection accepted, and so on
  };
  // What the server sends back for a frame (raw bytes), or nothing to answer as usual.
  using Reply = std::function<std::optional<std::string>(const Received&)>;

  explicit FakeDiscordServer(const std::filesystem::path& folder);
  ~FakeDiscordServer();

  void set_reply(Reply reply);
  // Holds back the answers to commands until release() (the handshake is still answered).
  void hold_answers();
  void release();
  // Closes every open connection, as a Discord that exits does.
  void drop_connections();

  std::vector<Received> received() const;
  // The frames with opcode 1 (commands), in order.
  std::vector<nlohmann::json> commands() const;
  int open_connections() const;
  // Waits (bounded) until `count` commands have arrived.
  bool wait_for_commands(std::size_t count) const;

 private:
  void accept_loop();
  void serve(int fd, int connection);

  std::filesystem::path path_;
  UniqueFd listener_;
  UniqueFd wake_read_, wake_write_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Received> received_;
  std::vector<int> open_fds_;
  Reply reply_;
  bool holding_ = false;
  bool stopping_ = false;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace zorvex::testing
