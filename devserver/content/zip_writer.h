#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <string_view>

struct zip;
struct zip_source;

namespace zorvex::devserver {

// Writes a ZIP archive with libzip. Entries carry unix permission bits, so an executable stays
// executable after extraction. Failures throw std::runtime_error.
class ZipWriter {
 public:
  explicit ZipWriter(const std::filesystem::path& file);
  ~ZipWriter();  // an archive that was never closed is discarded
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void add_directory(std::string_view name);
  void add_text(std::string_view name, std::string data, std::uint32_t mode = 0644);
  void add_file(std::string_view name, const std::filesystem::path& source, std::uint32_t mode);
  // `size` bytes that `fill` writes piece by piece, stored uncompressed: for large data that is
  // never held whole in memory.
  using Fill = std::function<void(std::uint64_t offset, char* out, std::size_t size)>;
  void add_generated(std::string_view name, std::uint64_t size, Fill fill);

  void close();  // writes the archive
  // The sum of the entries' uncompressed sizes: what the archive takes once extracted.
  std::uint64_t content_bytes() const { return content_bytes_; }

 private:
  // Adds a file entry reading from `source` (which the archive then owns).
  void add_entry(std::string_view name, zip_source* source, std::uint32_t mode, bool store);

  zip* archive_ = nullptr;
  std::list<std::string> buffers_;  // libzip reads them only at close()
  std::uint64_t content_bytes_ = 0;
};

}  // namespace zorvex::devserver
