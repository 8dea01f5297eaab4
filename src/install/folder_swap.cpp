#include "install/folder_swap.h"

#include "core/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace zorvex {
namespace {

std::string staging_prefix(const std::filesystem::path& folder) {
  // Appended, not "." + name: GCC 12 at -O3 warns falsely (-Wrestrict) about the insert that a
  // C string in front of a temporary string makes.
  std::string prefix = ".";
  prefix += folder.filename().string();
  prefix += ".staging-";
  return prefix;
}

std::vector<std::string> entry_names(int dir) {
  std::vector<std::string> names;
  const int listing = ::dup(dir);
  if (listing < 0) return names;
  DIR* stream = ::fdopendir(listing);
  if (!stream) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(stream);
  return names;
}

bool is_real_directory(int dir, const std::string& name) {
  struct stat info {};
  return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

UniqueFd open_directory(int parent, const std::string& name) {
  return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Moves into `to` every entry of `from` that `to` lacks; folders in both are merged the same
// way, level by level without recursion. Links are moved as links, never followed.
void carry_over(UniqueFd from, UniqueFd to) {
  std::vector<std::pair<UniqueFd, UniqueFd>> pending;
  pending.emplace_back(std::move(from), std::move(to));
  while (!pending.empty()) {
    auto [old_dir, new_dir] = std::move(pending.back());
    pending.pop_back();
    for (const std::string& name : entry_names(old_dir.get())) {
      struct stat there {};
      if (::fstatat(new_dir.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) ::renameat(old_dir.get(), name.c_str(), new_dir.get(), name.c_str());
        continue;
      }
      if (!S_ISDIR(there.st_mode) || !is_real_directory(old_dir.get(), name)) continue;
      UniqueFd old_sub = open_directory(old_dir.get(), name);
      UniqueFd new_sub = open_directory(new_dir.get(), name);
      if (old_sub && new_sub) pending.emplace_back(std::move(old_sub), std::move(new_sub));
    }
  }
}

bool is_empty_directory(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)) &&
         std::filesystem::is_empty(folder, ec) && !ec;
}

}  // namespace

std::optional<std::filesystem::path> create_staging_folder(const std::filesystem::path& folder) {
  std::string name = (folder.parent_path() / (staging_prefix(folder) + "XXXXXX")).string();
  if (!::mkdtemp(name.data())) return std::nullopt;
  return std::filesystem::path(name);
}

void remove_staging_leftovers(const std::filesystem::path& folder) {
  const std::string prefix = staging_prefix(folder);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

int swap_into_place(const std::filesystem::path& staging, const std::filesystem::path& folder) {
  std::error_code ec;
  // A fresh install: the folder made before the download is still empty.
  if (is_empty_directory(folder)) std::filesystem::remove(folder, ec);
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder, ec)))
    return ::rename(staging.c_str(), folder.c_str()) == 0 ? 0 : errno;
  if (!is_real_directory(AT_FDCWD, folder.string())) return ENOTDIR;

  // After the exchange `old` holds the old folder.
  std::filesystem::path old = staging;
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // A file system without the exchange: two renames, with a moment between them in which
    // the folder is missing.
    const auto aside = create_staging_folder(folder);
    if (!aside) return errno;
    old = *aside;
    if (::rename(folder.c_str(), old.c_str()) != 0) {
      const int error = errno;
      std::filesystem::remove(old, ec);
      return error;
    }
    if (::rename(staging.c_str(), folder.c_str()) != 0) {
      const int error = errno;
      ::rename(old.c_str(), folder.c_str());
      return error;
    }
  }
  carry_over(open_directory(AT_FDCWD, old.string()), open_directory(AT_FDCWD, folder.string()));
  std::filesystem::remove_all(old, ec);
  return 0;
}

}  // namespace zorvex
