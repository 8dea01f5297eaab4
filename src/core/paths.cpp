/*
 * Works out where the launcher's files live and whether one path lies within another.
 * default_paths() builds the layout once, from the user's home directory, and hands out the same
 * object from then on. lies_strictly_inside() resolves both paths first and answers false when
 * either cannot be resolved.
 */
#include "core/paths.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace zorvex {

Paths Paths::under(const std::filesystem::path& home) {
  return Paths{home, home / "cache", home / "Downloads", home / "Games", home / "launcher.db"};
}

std::filesystem::path user_home_directory() {
  // An empty HOME counts as unset; taken as it is, it would make the launcher's paths relative.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // pw_dir points into the buffer, so it has to be copied into the returned path before the buffer
  // goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_dir;
  return std::filesystem::current_path();
}

const Paths& default_paths() {
  static const Paths paths = Paths::under(user_home_directory() / "ZorvexLauncher");
  return paths;
}

std::filesystem::path executable_directory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

bool lies_strictly_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code error;
  // weakly_canonical also accepts a path whose last parts do not exist yet.
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  // Whole elements are compared, so "/a/Games2" is not inside "/a/Games". For "/a/Games/x" the
  // root runs out and rest stands at "x"; for "/a/Games" itself rest is the end.
  const auto [root_end, rest] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  // A folder written with a trailing "/" ends in an empty element, which no child matches.
  const bool whole_root =
      root_end == root.end() || (root_end->empty() && std::next(root_end) == root.end());
  return whole_root && rest != target.end() && !rest->empty();
}

}  // namespace zorvex
