#pragma once

#include "core/unique_fd.h"
#include "media/discord_ipc_frame.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zorvex::media {

// A client of the Discord desktop program's local Rich Presence channel: a Unix stream socket
// named discord-ipc-0 to discord-ipc-9 in the user's runtime or temporary folder (or the folder
// of a sandboxed build below it). Every call blocks for at most its time-out. One thread at a
// time.
class DiscordIpcClient {
 public:
  static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{3000};
  static constexpr int ENDPOINT_COUNT = 10;

  using Result = std::pair<bool, std::string>;  // (success, what failed)

  struct Options {
    // The folders the sockets are looked for in, in order; empty: socket_folders().
    std::vector<std::filesystem::path> socket_folders;
    // Bounds each exchange: the connection with its handshake, an activity with its answer.
    std::chrono::milliseconds timeout = DEFAULT_TIMEOUT;
    std::int64_t pid = 0;  // the process the presence belongs to; 0: this process
  };

  DiscordIpcClient(std::string client_id, Options options);
  ~DiscordIpcClient();
  DiscordIpcClient(const DiscordIpcClient&) = delete;
  DiscordIpcClient& operator=(const DiscordIpcClient&) = delete;

  // Finds the first endpoint that accepts, sends the handshake and waits for Discord's READY.
  Result connect();
  // Shows the activity (a JSON object), or removes it when `activity` is null.
  Result set_activity(const nlohmann::json& activity);
  Result clear_activity() { return set_activity(nullptr); }
  // Says goodbye and closes the socket; a closed client answers every call with a failure.
  Result close();
  bool is_open() const { return static_cast<bool>(socket_); }

  // Where the Discord program puts its sockets: the first set of $XDG_RUNTIME_DIR, $TMPDIR, $TMP
  // and $TEMP, then the rest of them and /tmp (empty values skipped), each with the folders of
  // its Flatpak and Snap builds.
  static std::vector<std::filesystem::path> socket_folders();
  // The socket names to try, endpoint by endpoint, each in every folder; names too long for a
  // Unix socket address are left out.
  static std::vector<std::filesystem::path> socket_candidates(
      const std::vector<std::filesystem::path>& folders);

 private:
  Result send_frame(IpcOpcode opcode, const std::string& payload);
  // The next frame other than a ping (answered on the way), before `deadline`.
  std::pair<Result, IpcFrame> read_frame(std::chrono::steady_clock::time_point deadline);
  // The body of the next command or answer; a goodbye, or a payload that is no JSON the
  // launcher reads, ends the connection.
  std::pair<Result, nlohmann::ordered_json> read_body(std::chrono::steady_clock::time_point deadline);
  Result fail(std::string what);

  std::string client_id_;
  Options options_;
  UniqueFd socket_;
  IpcFrameReader reader_;
  std::uint64_t nonce_ = 0;
};

}  // namespace zorvex::media
