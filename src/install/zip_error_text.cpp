/*
 * Maps libzip error codes to Polish messages. Failures of opening and reading may carry a reason
 * from the operating system, which is then appended; a code without its own message is shown as a
 * number.
 */
#include "install/zip_error_text.h"

#include "core/os_error.h"

#include <fmt/format.h>

namespace zorvex {

std::string zip_error_text(zip_error_t* error) {
  const int code = zip_error_code_zip(error);
  const auto with_system_reason = [&](const char* text) {
    // The system code is an errno only for ZIP_ET_SYS errors; for other types it has another
    // meaning or none, so it must not go to os_error_text.
    if (zip_error_system_type(error) != ZIP_ET_SYS) return std::string(text);
    return fmt::format("{}: {}", text, os_error_text(zip_error_code_system(error)));
  };
  switch (code) {
    case ZIP_ER_NOPASSWD:
      return "archiwum jest zaszyfrowane i wymaga hasła";
    case ZIP_ER_WRONGPASSWD:
      return "nieprawidłowe hasło archiwum";
    case ZIP_ER_ENCRNOTSUPP:
      return "nieobsługiwany sposób szyfrowania archiwum";
    case ZIP_ER_MULTIDISK:
      return "archiwa wieloczęściowe nie są obsługiwane";
    case ZIP_ER_MEMORY:
      return "brak pamięci";
    case ZIP_ER_OPEN:
      return with_system_reason("nie można otworzyć archiwum");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
      return with_system_reason("błąd odczytu archiwum");
    default:
      return fmt::format("błąd biblioteki ZIP (kod {})", code);
  }
}

}  // namespace zorvex
