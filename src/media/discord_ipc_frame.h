#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The frames of Discord's local IPC channel, both directions: a little-endian opcode, a
// little-endian payload length in bytes, then the payload (UTF-8 JSON, no terminator).
namespace zorvex::media {

enum class IpcOpcode : std::uint32_t { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

struct IpcFrame {
  std::uint32_t opcode = 0;
  std::string payload;
};

inline constexpr std::size_t IPC_HEADER_SIZE = 8;
// The largest payload accepted from the other side; Discord's own client stops there too.
inline constexpr std::size_t MAX_IPC_FRAME_SIZE = 64 * 1024;

std::string encode_ipc_frame(IpcOpcode opcode, std::string_view payload);

// Collects bytes as they arrive and hands out whole frames; one read may bring part of a frame
// or several.
class IpcFrameReader {
 public:
  void append(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole frame, or nothing while it has not arrived. A frame announcing more than
  // MAX_IPC_FRAME_SIZE bytes marks the stream as broken: nothing more is read from it.
  std::optional<IpcFrame> next();
  bool oversized() const { return oversized_; }
  std::uint32_t oversized_length() const { return oversized_length_; }

 private:
  std::string buffer_;
  bool oversized_ = false;
  std::uint32_t oversized_length_ = 0;
};

}  // namespace zorvex::media
