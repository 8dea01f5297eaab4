#include "install/disk_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace zorvex {
std::string disk_error_reason(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EDQUOT:
      return "brak miejsca na dysku";
    case EACCES:
    case EPERM:
      return "brak uprawnień do zapisu";
    case EROFS:
      return "dysk tylko do odczytu";
    case EFBIG:
      return "plik jest za duży";
    case EIO:
      return "błąd wejścia/wyjścia dysku";
    default:
      return std::strerror(errno_value);
  }
}

std::string disk_write_error(const std::filesystem::path& file, int errno_value) {
  return fmt::format("Błąd zapisu pliku {}: {}", file.filename().string(),
                     disk_error_reason(errno_value));
}

}  // namespace zorvex
