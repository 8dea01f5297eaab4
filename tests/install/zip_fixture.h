#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorvex::testing {

struct ZipEntry {
  std::string name;
  std::string content;              // a symbolic link's content is its target
  std::optional<mode_t> unix_mode;  // full st_mode (S_IFREG | 0755, S_IFLNK | 0777, ...)
};

// Writes a deflated ZIP archive of `entries`, in their order. A name ending in "/" is a folder.
void write_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);

// The bytes of such an archive.
std::string zip_bytes(const std::vector<ZipEntry>& entries);

// An archive of one file encrypted with `password` (AES-256).
void write_encrypted_zip(const std::filesystem::path& file, const ZipEntry& entry,
                         const std::string& password);

// `archive` with the size that every entry declares (in its local header and in the central
// directory) set to `declared`, whatever its data inflates to.
std::string with_declared_sizes(std::string archive, std::uint32_t declared);

// Bytes that deflate cannot shrink, so an archive of them is as large as they are.
std::string incompressible(std::size_t size);

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);

}  // namespace zorvex::testing
