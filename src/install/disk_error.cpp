/*
 * Builds the user's message from the file's bare name and the system's text for errno_value.
 */
#include "install/disk_error.h"

#include "core/os_error.h"

#include <fmt/format.h>

namespace zorvex {

std::string disk_write_error(const std::filesystem::path& file, int errno_value) {
  return fmt::format("Błąd zapisu pliku {}: {}", file.filename().string(),
                     os_error_text(errno_value));
}

}  // namespace zorvex
