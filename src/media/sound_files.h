#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace zorvex {

struct SoundFile {
  std::string_view action;
  std::string_view file;
};

// Each interface action and its file in the effects folder, in the order they are loaded.
inline constexpr std::array<SoundFile, 9> SOUND_FILES{{
    {"hover", "hover.mp3"},
    {"click", "click.mp3"},
    {"download_start", "download_start.mp3"},
    {"download_complete", "download_complete.mp3"},
    {"achievement", "achievement.mp3"},
    {"error", "error.mp3"},
    {"success", "success.mp3"},
    {"notification", "notification.mp3"},
    {"warning", "warning.mp3"},
}};

// The action's place in SOUND_FILES; nothing for an action outside the table.
std::optional<std::size_t> sound_index(std::string_view action);

// The pack counts as present only when the folder holds every one of the files.
bool sound_files_present(const std::filesystem::path& sounds_dir);

}  // namespace zorvex
