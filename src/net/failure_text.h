#pragma once

#include "net/http_client.h"

#include <string>

namespace zorvex::net {

// What the user is told about a request that got no answer, in the launcher's own words:
//   connect time-out  "Brak połączenia z serwerem (timeout). Sprawdź internet."
//   read time-out     "Serwer nie odpowiada (read timeout). Spróbuj ponownie."
//   connection        "Brak połączenia z internetem. Sprawdź połączenie."
//   anything else     "Nieoczekiwany błąd połączenia"
// libcurl's own description (`Response::error`, in English) belongs on the console only.
std::string failure_text(const Response& response);

}  // namespace zorvex::net
