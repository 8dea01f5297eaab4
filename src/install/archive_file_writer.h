#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zorvex {

// Writes a download into its archive file as it arrives and counts it in blocks of `block_size`
// bytes: after each whole block, and after the last part of one, `on_block` hears the file's new
// size. The data itself goes to the disk through a small buffer that stays in the processor's
// cache; staging a whole 8 MiB block first would make every byte cross memory twice, which costs
// more than the network on a fast disk.
class ArchiveFileWriter {
 public:
  static constexpr std::size_t WRITE_SIZE = 65536;

  ArchiveFileWriter(std::size_t block_size, std::function<void(std::int64_t file_size)> on_block);
  ~ArchiveFileWriter();
  ArchiveFileWriter(const ArchiveFileWriter&) = delete;
  ArchiveFileWriter& operator=(const ArchiveFileWriter&) = delete;

  // Opens `path` to append at its end, or emptied. False (error() tells why) when it cannot.
  bool open(const std::filesystem::path& path, bool append);
  // False once a write has failed; what was written before stays in the file.
  bool add(std::string_view piece);
  // Writes what is buffered and reports the last part of a block.
  bool flush();
  bool is_open() const { return fd_ >= 0; }

  std::int64_t file_size() const { return file_size_; }
  const std::string& error() const { return error_; }

 private:
  void report_block();
  bool write_buffer();
  bool write_all(const char* data, std::size_t size);

  std::size_t block_size_;
  std::function<void(std::int64_t)> on_block_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  int fd_ = -1;
  std::filesystem::path path_;
  std::int64_t file_size_ = 0;
  std::int64_t reported_size_ = 0;
  std::string error_;
};

}  // namespace zorvex
