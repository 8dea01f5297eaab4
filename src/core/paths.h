#pragma once

#include <filesystem>

namespace zorvex {

// Everything the launcher keeps for one user lives under HOME.
struct Paths {
  std::filesystem::path home;           // the launcher's data folder
  std::filesystem::path cache_dir;      // local chat copies
  std::filesystem::path downloads_dir;  // archives while they download
  std::filesystem::path games_dir;      // one folder per installed game
  std::filesystem::path db_path;        // launcher.db

  static Paths under(const std::filesystem::path& home);
};

// The user's home directory as the operating system reports it ($HOME, else the password entry).
std::filesystem::path user_home_directory();

// HOME = the folder ZorvexLauncher in the user's home directory.
const Paths& default_paths();

// Whether `path`, with links and ".." resolved, lies strictly inside `folder` (never `folder`
// itself): the test for a game folder the launcher may start from or delete.
bool lies_strictly_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The folder holding the running executable.
std::filesystem::path executable_directory();

}  // namespace zorvex
