#pragma once

#include <filesystem>
#include <string>

namespace zorvex {

// Why the disk refused, in the user's words: "brak miejsca na dysku".
std::string disk_error_reason(int errno_value);

// A failed write of `file`: "Błąd zapisu pliku gra.zip: brak miejsca na dysku".
std::string disk_write_error(const std::filesystem::path& file, int errno_value);

}  // namespace zorvex
