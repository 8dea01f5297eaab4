#pragma once

#include <filesystem>
#include <string>

namespace zorvex::devserver {

// The game-update.bat this server hands out: a POSIX shell script that, run with a game's id,
// its install folder, a work folder and the new version, copies the newer build from
// `update_builds`/{id}/{version}/ into the install folder, printing "… N%" lines as it goes.
// It fails (exit 2) when there is no such build.
std::string game_update_script(const std::filesystem::path& update_builds);

// The text as one single-quoted shell word, for the paths the scripts carry.
std::string shell_quoted(const std::string& text);

}  // namespace zorvex::devserver
