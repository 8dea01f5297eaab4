/*
 * Builds ZIP archives for tests with libzip and offers plain whole-file reads and writes.
 * write_zip and write_encrypted_zip produce files, zip_bytes returns the same kind of archive as a
 * string, and with_declared_sizes then alters such a string so that its headers disagree with its
 * data. Failures while building an archive throw std::runtime_error, so a broken fixture ends the
 * test early.
 */
#include "install/zip_fixture.h"

#include "support/temp_dir.h"

#include <zip.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace zorvex::testing {

void write_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const ZipEntry& entry : entries) {
    zip_int64_t index = -1;
    if (!entry.name.empty() && entry.name.back() == '/') {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The last argument 0 leaves the buffer with the caller. libzip reads it only when the
      // archive is closed, so `entries` must stay alive and unchanged until then.
      zip_source_t* source =
          zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0) zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 0);
    }
    if (index < 0) throw std::runtime_error(zip_strerror(archive));
    // Unix permissions and file type sit in the upper 16 bits of the external attributes: S_IFREG
    // | 0755 is 0x81ED and is stored as 0x81ED0000.
    if (entry.unix_mode)
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(*entry.unix_mode) << 16);
  }
  // Compression and writing happen here, so errors from the data or the disk show up at this call,
  // not when entries are added.
  if (zip_close(archive) != 0) throw std::runtime_error(zip_strerror(archive));
}

void write_encrypted_zip(const std::filesystem::path& file, const ZipEntry& entry,
                         const std::string& password) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
  const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // The order of the conditions matters: the index must be valid before encryption is set on it,
  // and encryption must be set before closing writes the file.
  if (index < 0 ||
      zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256,
                              password.c_str()) != 0 ||
      zip_close(archive) != 0)
    throw std::runtime_error(zip_strerror(archive));
}

std::string with_declared_sizes(std::string archive, std::uint32_t declared) {
  const auto put = [&](std::size_t at) {
    // ZIP numbers are little-endian, so 0x01020304 is written as the bytes 04 03 02 01. Bytes are
    // replaced in place, which keeps every offset in the archive valid.
    for (int i = 0; i < 4; ++i) archive[at + i] = static_cast<char>((declared >> (8 * i)) & 0xff);
  };
  // Local headers keep the uncompressed size at offset 22, central directory headers at 24.
  for (auto at = archive.find("PK\x03\x04"); at != std::string::npos; at = archive.find("PK\x03\x04", at + 4))
    put(at + 22);
  for (auto at = archive.find("PK\x01\x02"); at != std::string::npos; at = archive.find("PK\x01\x02", at + 4))
    put(at + 24);
  return archive;
}

std::string zip_bytes(const std::vector<ZipEntry>& entries) {
  TempDir folder;
  write_zip(folder / "a.zip", entries);
  // The bytes are read into the returned string before `folder` goes out of scope.
  return read_file(folder / "a.zip");
}

std::string incompressible(std::size_t size) {
  // The fixed seed gives the same bytes on each run, so archive sizes are repeatable.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string read_file(const std::filesystem::path& file) {
  // Binary mode keeps line endings as they are. A file that cannot be opened yields an empty
  // string.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the content is in place when
  // the function returns.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace zorvex::testing
