#pragma once

#include <filesystem>
#include <string>

namespace zorvex {

// The user's words for a failed write of `file` with `errno_value`: "Błąd zapisu pliku
// gra.zip: brak miejsca na dysku".
std::string disk_write_error(const std::filesystem::path& file, int errno_value);

}  // namespace zorvex
