#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zorvex {

// The bytes an unprivileged user may still write on the file system of `folder`; nothing when
// the system cannot tell.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder);

// How the free space of a folder is asked (a seam for tests).
using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

// "brak miejsca na dysku (potrzeba 120 MB, wolne 80 MB)".
std::string shortfall_text(std::uint64_t needed, std::uint64_t free);

}  // namespace zorvex
