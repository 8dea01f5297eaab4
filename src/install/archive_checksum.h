#pragma once

#include "client/game_record.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zorvex {

// An archive is hashed a block of this many bytes at a time...
inline constexpr std::size_t CHECKSUM_BLOCK_SIZE = 1048576;
// ...each block read and fed to the digest in pieces of this size, so that what the digest
// reads is still in the processor's cache: fed whole 1 MiB reads, the digest ran at 0.84x
// md5sum (bench/download).
inline constexpr std::size_t CHECKSUM_READ_SIZE = 65536;

// The archive's MD5 digest in lower-case hex; empty with `error` set when the file cannot be read.
std::optional<std::string> file_md5(const std::filesystem::path& file, std::string& error);

// True unless the archive's MD5 differs from the record's `checksum` (else `md5`), compared
// without regard to case. A record without either, or a file that cannot be read, passes: the
// extraction that follows is the judge then.
bool verify_checksum(const std::filesystem::path& archive, const GameRecord& game);

}  // namespace zorvex
