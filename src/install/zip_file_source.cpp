/*
 * Feeds libzip from a file through a callback that answers its source commands. The state object
 * owns the descriptor, one buffer and the last error; it lives from buffered_zip_source until
 * libzip sends ZIP_SOURCE_FREE. Seeks only move a logical offset, and the file is touched when a
 * read needs bytes outside the buffer.
 */
#include "install/zip_file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvex {
namespace {

// Invariant: the buffer holds the `buffered_` bytes of the file that start at `buffer_start_`.
// `offset_` is libzip's position and may lie outside that range after a seek.
class BufferedFile {
 public:
  BufferedFile(int fd, zip_uint64_t size)
      : fd_(fd), size_(size), buffer_(new char[ZIP_SOURCE_BUFFER_SIZE]) {
    zip_error_init(&error_);
  }
  ~BufferedFile() {
    ::close(fd_);
    zip_error_fini(&error_);
  }

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<BufferedFile*>(state)->answer(data, length, command);
  }

 private:
  zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        // The buffer stays valid across a reopen, because the descriptor stays open and close does
        // nothing.
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = size_;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        // libzip sends this command when it drops the source for good; nothing may touch the
        // object afterwards.
        delete this;
        return 0;
      case ZIP_SOURCE_SEEK: {
        // The helper handles the whence forms and refuses a target outside 0 to size_, setting
        // error_.
        const zip_int64_t target =
            zip_source_seek_compute_offset(offset_, size_, data, length, &error_);
        if (target < 0) return -1;
        offset_ = static_cast<zip_uint64_t>(target);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(offset_);
      case ZIP_SOURCE_SUPPORTS:
        // The list of commands ends with -1. Seek and tell must be in it, since reading an archive
        // needs a seekable source.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_int64_t read(char* out, zip_uint64_t length) {
    // The inner min keeps the unsigned subtraction from wrapping. At the end of the file the
    // length becomes 0, and the read returns 0, which libzip takes as end of data.
    length = std::min(length, size_ - std::min(offset_, size_));
    zip_uint64_t done = 0;
    while (done < length) {
      // `buffered_` starts at 0, so the first read always fills the buffer. With bytes 0 to 262143
      // buffered, a read of 100000 at offset 250000 copies 12144 bytes, refills at 262144 and
      // copies the other 87856.
      if (offset_ < buffer_start_ || offset_ >= buffer_start_ + buffered_) {
        const ssize_t got =
            ::pread(fd_, buffer_.get(), ZIP_SOURCE_BUFFER_SIZE, static_cast<off_t>(offset_));
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes here mean the file became shorter than the size taken at opening, since the
        // length was already cut to that size. Bytes copied before the failure are still returned.
        if (got <= 0) {
          zip_error_set(&error_, got < 0 ? ZIP_ER_READ : ZIP_ER_EOF, got < 0 ? errno : 0);
          return done > 0 ? static_cast<zip_int64_t>(done) : -1;
        }
        buffer_start_ = offset_;
        buffered_ = static_cast<zip_uint64_t>(got);
      }
      const zip_uint64_t at = offset_ - buffer_start_;
      const zip_uint64_t taken = std::min(length - done, buffered_ - at);
      std::memcpy(out + done, buffer_.get() + at, taken);
      done += taken;
      offset_ += taken;
    }
    return static_cast<zip_int64_t>(done);
  }

  int fd_;
  zip_uint64_t size_;
  zip_uint64_t offset_ = 0;
  std::unique_ptr<char[]> buffer_;
  zip_uint64_t buffer_start_ = 0;
  zip_uint64_t buffered_ = 0;
  zip_error_t error_;
};

}  // namespace

zip_source_t* buffered_zip_source(const std::filesystem::path& file, zip_error_t* error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    // errno is taken before close(), which may overwrite it.
    zip_error_set(error, ZIP_ER_OPEN, errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto* state = new BufferedFile(fd, static_cast<zip_uint64_t>(info.st_size));
  zip_source_t* source = zip_source_function_create(&BufferedFile::callback, state, error);
  // Without a source, no ZIP_SOURCE_FREE will ever come, so the state and its descriptor are
  // released here.
  if (!source) delete state;
  return source;
}

}  // namespace zorvex
