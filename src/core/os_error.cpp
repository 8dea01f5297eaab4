/*
 * Turns errno values into Polish phrases for the user with a single switch, where codes that mean
 * the same to the user share one phrase. It also serves the values of filesystem error codes,
 * which on Linux are errno values.
 */
#include "core/os_error.h"

#include <fmt/format.h>

#include <cerrno>

namespace zorvex {

std::string os_error_text(int errno_value) {
  switch (errno_value) {
    // EDQUOT is a used-up quota: the disk may have room, but not for this user.
    case ENOSPC:
    case EDQUOT:
      return "brak miejsca na dysku";
    case EACCES:
    case EPERM:
      return "brak uprawnień";
    case EROFS:
      return "dysk tylko do odczytu";
    case EFBIG:
      return "plik jest za duży";
    case EIO:
      return "błąd wejścia/wyjścia dysku";
    case ENOENT:
      return "nie ma takiego pliku ani folderu";
    case ENOTDIR:
      return "część ścieżki nie jest folderem";
    case EISDIR:
      return "w tym miejscu jest folder";
    case ENAMETOOLONG:
      return "nazwa pliku jest za długa";
    case EEXIST:
      return "plik już istnieje";
    case ENOTEMPTY:
      return "folder nie jest pusty";
    case ELOOP:
      return "zbyt wiele dowiązań symbolicznych w ścieżce";
    case EMFILE:
    case ENFILE:
      return "zbyt wiele otwartych plików";
    case ENOMEM:
      return "brak pamięci";
    case EBUSY:
    case ETXTBSY:
      return "plik jest używany";
    case EXDEV:
      return "nie można przenieść pliku między dyskami";
    case EINVAL:
      return "nieprawidłowa nazwa lub argument";
    case ENOEXEC:
      return "plik nie jest programem, który można uruchomić";
    // The number stays in the text so that a code without a phrase can still be looked up: EPIPE,
    // 32 on Linux, reads "błąd systemu (kod 32)".
    default:
      return fmt::format("błąd systemu (kod {})", errno_value);
  }
}

}  // namespace zorvex
