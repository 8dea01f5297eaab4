#pragma once

#include <zip.h>

#include <string>

namespace zorvex {

// What a libzip failure means, in the user's words ("archiwum jest zaszyfrowane i wymaga
// hasła" for "No password provided"); libzip's own text belongs on the console only.
std::string zip_error_text(zip_error_t* error);

}  // namespace zorvex
