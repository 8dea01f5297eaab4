/*
 * Looks up interface actions in the fixed sound table and checks a folder for the files it names.
 */
#include "media/sound_files.h"

#include <system_error>

namespace zorvex {

std::optional<std::size_t> sound_index(std::string_view action) {
  for (std::size_t i = 0; i < SOUND_FILES.size(); ++i)
    if (SOUND_FILES[i].action == action) return i;
  return std::nullopt;
}

bool sound_files_present(const std::filesystem::path& sounds_dir) {
  // With an error_code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_directory(sounds_dir, error)) return false;
  for (const SoundFile& sound : SOUND_FILES)
    if (!std::filesystem::is_regular_file(sounds_dir / sound.file, error)) return false;
  return true;
}

}  // namespace zorvex
