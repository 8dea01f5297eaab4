/*
 * Adds up file sizes in one walk over the tree; a file whose size cannot be read is skipped, while
 * an error of the walk itself voids the sum.
 */
#include "core/folder_size.h"

#include <system_error>

namespace zorvex {

std::uintmax_t folder_size_bytes(const std::filesystem::path& folder) {
  std::error_code ec;
  std::uintmax_t bytes = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code size_ec;
    // is_regular_file follows links, so the second test is what keeps a link's target out of the
    // sum.
    if (it->is_regular_file(size_ec) && !it->is_symlink(size_ec)) {
      const auto size = it->file_size(size_ec);
      if (!size_ec) bytes += size;
    }
  }
  return ec ? 0 : bytes;
}

}  // namespace zorvex
