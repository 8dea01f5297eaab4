#pragma once

#include <filesystem>
#include <string>

namespace zorvex::devserver {

// The interface sound pack: its nine files at the archive's root.
inline constexpr const char* SOUND_PACK_NAMES[] = {
    "hover.mp3", "click.mp3", "download_start.mp3", "download_complete.mp3", "achievement.mp3",
    "error.mp3", "success.mp3", "notification.mp3", "warning.mp3"};

// A short MP3 of silence: `frames` MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, mono) whose
// side information is all zero, about 26 ms each. Every decoder plays it; no encoder is needed.
std::string silent_mp3(int frames);

// Writes the pack to `file`. Throws std::runtime_error when it cannot.
void write_sound_pack(const std::filesystem::path& file);

}  // namespace zorvex::devserver
