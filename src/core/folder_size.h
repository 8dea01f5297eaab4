#pragma once

#include <cstdint>
#include <filesystem>

namespace zorvex {

inline constexpr double BYTES_PER_MIB = 1048576.0;

// The sum of the sizes of all regular files under `folder` at any depth, links not followed;
// 0 when the folder does not exist or cannot be read through.
std::uintmax_t folder_size_bytes(const std::filesystem::path& folder);

}  // namespace zorvex
