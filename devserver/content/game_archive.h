#pragma once

#include "content/demo_games.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zorvex::devserver {

struct ArchiveFacts {
  std::string md5;                   // lower-case hex of the archive file
  std::uint64_t archive_bytes = 0;   // size of the archive file
  std::uint64_t installed_bytes = 0; // sum of the extracted files' sizes
};

// Writes a game's archive: the demo game program as game.exe (mode 0755), its game.json, a read-me,
// and data files in data/ and data/levels/. Written beside `target` first, so a half-made archive
// never takes its place. Throws std::runtime_error.
ArchiveFacts build_game_archive(const DemoGame& game, const std::filesystem::path& demo_program,
                                const std::filesystem::path& target);

// The files that differ between a game's builds, as (name inside the game's folder, content):
// game.json, data/config.ini and, for a newer build, its update pack data/update.pak.
std::vector<std::pair<std::string, std::string>> update_build_files(const DemoGame& game);

// Writes update_build_files() under `folder`, the build the update script copies. Throws
// std::runtime_error.
void write_update_build(const DemoGame& game, const std::filesystem::path& folder);

// MD5 of a file read in 1 MiB blocks; throws when it cannot be read.
std::string file_md5(const std::filesystem::path& file);

}  // namespace zorvex::devserver
