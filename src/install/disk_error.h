#pragma once

#include <filesystem>
#include <string>

namespace zorvex {

// A failed write of `file`: "Błąd zapisu pliku gra.zip: brak miejsca na dysku".
std::string disk_write_error(const std::filesystem::path& file, int errno_value);

}  // namespace zorvex
