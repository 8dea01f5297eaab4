#pragma once

#include <zip.h>

#include <filesystem>

namespace zorvex {

// A libzip source over a file that reads it in large pieces. libzip asks for a few kilobytes at a
// time and seeks between entries; answered straight from the file, that is one system call every
// few kilobytes. Answered from one buffer of ZIP_SOURCE_BUFFER_SIZE, the calls fall by two orders.
// Null (with `error` set) when the file cannot be opened.
zip_source_t* buffered_zip_source(const std::filesystem::path& file, zip_error_t* error);

inline constexpr std::size_t ZIP_SOURCE_BUFFER_SIZE = 262144;

}  // namespace zorvex
