#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zorvex::devserver {

// A radio stream for the demo and the tests, made without an encoder: MPEG-1 Layer III frames
// (128 kbit/s, 44.1 kHz, stereo) whose side information is all zero, which every decoder plays
// as silence.
inline constexpr std::size_t MP3_FRAME_BYTES = 417;
inline constexpr std::chrono::microseconds MP3_FRAME_DURATION{26122};  // 1152 samples

std::string silent_mp3_frame();

// Hands frames to `sink` at the speed they play, after about a second's worth at once (what a
// player buffers), until `sink` answers false or `stop` holds.
void stream_silent_mp3(const std::function<bool(std::string_view frames)>& sink,
                       const std::function<bool()>& stop);

}  // namespace zorvex::devserver
