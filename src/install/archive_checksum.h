#pragma once

#include "client/game_record.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zorvex {

// Bytes read at a time while hashing an archive.
inline constexpr std::size_t CHECKSUM_BLOCK_SIZE = 1048576;

// The archive's MD5 digest in lower-case hex; empty with `error` set when the file cannot be read.
std::optional<std::string> file_md5(const std::filesystem::path& file, std::string& error);

// True unless the archive's MD5 differs from the record's `checksum` (else `md5`), compared
// without regard to case. A record without either, or a file that cannot be read, passes: the
// extraction that follows is the judge then.
bool verify_checksum(const std::filesystem::path& archive, const GameRecord& game);

}  // namespace zorvex
