#include "content/mp3_stream.h"

#include <thread>

namespace zorvex::devserver {
namespace {

constexpr int AHEAD_FRAMES = 40;  // about a second
constexpr auto PACE_STEP = std::chrono::milliseconds(20);

}  // namespace

std::string silent_mp3_frame() {
  // Sync word, MPEG-1, Layer III, no CRC; bitrate index 9 (128 kbit/s), 44.1 kHz, no padding;
  // stereo. The rest of the frame (side information and main data) stays zero.
  std::string frame(MP3_FRAME_BYTES, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\x00';
  return frame;
}

void stream_silent_mp3(const std::function<bool(std::string_view frames)>& sink,
                       const std::function<bool()>& stop) {
  const std::string frame = silent_mp3_frame();
  std::string burst;
  for (int i = 0; i < AHEAD_FRAMES; ++i) burst += frame;
  if (stop() || !sink(burst)) return;
  const auto started = std::chrono::steady_clock::now();
  long long sent = AHEAD_FRAMES;
  while (!stop()) {
    const auto played = std::chrono::steady_clock::now() - started;
    if ((sent - AHEAD_FRAMES) * MP3_FRAME_DURATION > played) {
      std::this_thread::sleep_for(PACE_STEP);
      continue;
    }
    if (!sink(frame)) return;
    ++sent;
  }
}

}  // namespace zorvex::devserver
