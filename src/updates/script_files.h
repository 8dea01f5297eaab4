#pragma once

#include <filesystem>
#include <system_error>

namespace zorvex {

// A downloaded script the launcher runs: rwxr-xr-x.
inline constexpr std::filesystem::perms SCRIPT_MODE =
    std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
    std::filesystem::perms::others_exec;

// Deletes a script or its signature that may not be there.
inline void remove_quietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace zorvex
