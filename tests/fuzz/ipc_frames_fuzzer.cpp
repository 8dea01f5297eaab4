// What the Discord program sends over its socket: the frames read from the bytes in one piece
// and byte by byte are the same, none is larger than the limit, and written again they are the
// bytes they came from.
#include "fuzz_input.h"
#include "media/discord_ipc_frame.h"

#include <string>
#include <vector>

namespace {

using zorvex::media::IpcFrame;
using zorvex::media::IpcFrameReader;

std::vector<IpcFrame> frames_of(IpcFrameReader& reader) {
  std::vector<IpcFrame> frames;
  while (auto frame = reader.next()) frames.push_back(std::move(*frame));
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = zorvex::fuzzing::as_text(data, size);
  IpcFrameReader whole;
  whole.append(bytes);
  const std::vector<IpcFrame> at_once = frames_of(whole);

  IpcFrameReader pieces;
  std::vector<IpcFrame> one_by_one;
  for (char byte : bytes) {
    pieces.append(std::string_view(&byte, 1));
    for (IpcFrame& frame : frames_of(pieces)) one_by_one.push_back(std::move(frame));
  }
  if (whole.oversized() != pieces.oversized()) zorvex::fuzzing::broken("oversize told apart by chunks");
  if (at_once.size() != one_by_one.size()) zorvex::fuzzing::broken("frames depend on the chunks");

  std::string again;
  for (std::size_t i = 0; i < at_once.size(); ++i) {
    if (at_once[i].opcode != one_by_one[i].opcode || at_once[i].payload != one_by_one[i].payload)
      zorvex::fuzzing::broken("frames depend on the chunks");
    if (at_once[i].payload.size() > zorvex::media::MAX_IPC_FRAME_SIZE)
      zorvex::fuzzing::broken("a frame over the limit");
    again += zorvex::media::encode_ipc_frame(
        static_cast<zorvex::media::IpcOpcode>(at_once[i].opcode), at_once[i].payload);
  }
  if (bytes.substr(0, again.size()) != again) zorvex::fuzzing::broken("frames are not their bytes");
  return 0;
}
