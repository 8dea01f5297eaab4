/*
 * Passes a stream of pieces to a file: add() gathers small ones in a buffer and writes large ones
 * straight through only when that buffer is empty, so the bytes keep their order. open() comes
 * first and flush() last, as the destructor writes nothing. The first failure sets `error_`, after
 * which add() and flush() refuse to go on.
 */
#include "install/archive_file_writer.h"

#include "install/disk_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zorvex {

ArchiveFileWriter::ArchiveFileWriter(std::size_t block_size,
                                     std::function<void(std::int64_t)> on_block)
    : block_size_(block_size), on_block_(std::move(on_block)), buffer_(new char[WRITE_SIZE]) {}

ArchiveFileWriter::~ArchiveFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool ArchiveFileWriter::open(const std::filesystem::path& path, bool append) {
  path_ = path;
  const int mode = append ? O_APPEND : O_TRUNC;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644);
  if (fd_ < 0) {
    error_ = disk_write_error(path, errno);
    return false;
  }
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  // When appending, both counts start at the existing length, so `on_block_` hears the size of the
  // whole file and the first report is due `block_size_` bytes after that point.
  file_size_ = reported_size_ = end < 0 ? 0 : end;
  return true;
}

bool ArchiveFileWriter::add(std::string_view piece) {
  if (!error_.empty()) return false;
  while (!piece.empty()) {
    if (buffered_ == 0 && piece.size() >= WRITE_SIZE) {
      // A large piece is still in the cache where the network left it: no copy needed.
      if (!write_all(piece.data(), piece.size())) return false;
      piece = {};
    } else {
      // With 1000 bytes buffered, a piece of 100000 first gives 64536 to fill and write the
      // buffer; the other 35464 are buffered on the next round.
      const std::size_t taken = std::min(piece.size(), WRITE_SIZE - buffered_);
      std::memcpy(buffer_.get() + buffered_, piece.data(), taken);
      buffered_ += taken;
      piece.remove_prefix(taken);
      if (buffered_ == WRITE_SIZE && !write_buffer()) return false;
    }
    if (file_size_ - reported_size_ >= static_cast<std::int64_t>(block_size_)) report_block();
  }
  return true;
}

bool ArchiveFileWriter::flush() {
  if (!error_.empty()) return false;
  if (buffered_ > 0 && !write_buffer()) return false;
  if (file_size_ > reported_size_) report_block();
  return true;
}

void ArchiveFileWriter::report_block() {
  reported_size_ = file_size_;
  if (on_block_) on_block_(file_size_);
}

bool ArchiveFileWriter::write_buffer() {
  if (!write_all(buffer_.get(), buffered_)) return false;
  buffered_ = 0;
  return true;
}

bool ArchiveFileWriter::write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      error_ = disk_write_error(path_, written < 0 ? errno : ENOSPC);
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    // Counted per write, so the size stays right when a later write fails.
    file_size_ += written;
  }
  return true;
}

}  // namespace zorvex
