#include "install/free_space.h"

#include "core/os_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>

#include <sys/statvfs.h>

namespace zorvex {

std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

std::string shortfall_text(std::uint64_t needed, std::uint64_t free) {
  constexpr double MIB = 1048576.0;
  // Rounded up, so that a shortfall never reads as "potrzeba 80 MB, wolne 80 MB".
  return fmt::format("{} (potrzeba {:.0f} MB, wolne {:.0f} MB)", os_error_text(ENOSPC),
                     std::ceil(static_cast<double>(needed) / MIB),
                     std::floor(static_cast<double>(free) / MIB));
}

}  // namespace zorvex
