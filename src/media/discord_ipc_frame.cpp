/*
 * Writes and reads the eight-byte header byte by byte, so the result does not depend on the
 * machine's byte order, and cuts whole frames out of the collected bytes.
 */
#include "media/discord_ipc_frame.h"

namespace zorvex::media {
namespace {

// Lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
void put_le32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t get_le32(std::string_view bytes) {
  std::uint32_t value = 0;
  // The cast stops bytes from 0x80 up being sign-extended where char is signed.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

std::string encode_ipc_frame(IpcOpcode opcode, std::string_view payload) {
  std::string frame;
  frame.reserve(IPC_HEADER_SIZE + payload.size());
  put_le32(frame, static_cast<std::uint32_t>(opcode));
  put_le32(frame, static_cast<std::uint32_t>(payload.size()));
  frame.append(payload);
  return frame;
}

std::optional<IpcFrame> IpcFrameReader::next() {
  if (oversized_ || buffer_.size() < IPC_HEADER_SIZE) return std::nullopt;
  const std::string_view bytes = buffer_;
  const std::uint32_t length = get_le32(bytes.substr(4, 4));
  // Checked before waiting for the payload, so 65536 passes and 65537 ends reading at once.
  if (length > MAX_IPC_FRAME_SIZE) {
    oversized_ = true;
    oversized_length_ = length;
    buffer_.clear();
    return std::nullopt;
  }
  if (buffer_.size() < IPC_HEADER_SIZE + length) return std::nullopt;
  IpcFrame frame{get_le32(bytes.substr(0, 4)), buffer_.substr(IPC_HEADER_SIZE, length)};
  buffer_.erase(0, IPC_HEADER_SIZE + length);
  return frame;
}

}  // namespace zorvex::media
