#pragma once

#include <string>

namespace zorvex {

// Why the operating system refused a call, in the user's words: "brak miejsca na dysku" for
// ENOSPC, "nazwa pliku jest za długa" for ENAMETOOLONG. A reason without words of its own reads
// "błąd systemu (kod N)"; the system's English text belongs on the console only.
std::string os_error_text(int errno_value);

}  // namespace zorvex
