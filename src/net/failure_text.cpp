/*
 * Picks the Polish sentence for the user from the transport failure alone; the HTTP status plays
 * no part.
 */
#include "net/failure_text.h"

namespace zorvex::net {

std::string failure_text(const Response& response) {
  switch (response.transport) {
    case FailureKind::ConnectTimeout:
      return "Brak połączenia z serwerem (timeout). Sprawdź internet.";
    case FailureKind::ReadTimeout:
      return "Serwer nie odpowiada (read timeout). Spróbuj ponownie.";
    case FailureKind::Connection:
      return "Brak połączenia z internetem. Sprawdź połączenie.";
    case FailureKind::Aborted:
      return "Połączenie przerwane";
    default:
      // None lands here too, so this is meant for responses whose answered() is false.
      return "Nieoczekiwany błąd połączenia";
  }
}

}  // namespace zorvex::net
