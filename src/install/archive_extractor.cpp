#include "install/archive_extractor.h"

#include "core/console.h"
#include "install/disk_error.h"
#include "install/entry_name.h"
#include "install/zip_file_source.h"

#include <fmt/format.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvex {
namespace {

constexpr std::string_view CANCELLED_TEXT = "Anulowane przez użytkownika";
constexpr std::string_view CORRUPT_TEXT = "Uszkodzony plik ZIP";

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Errors that mean the archive's bytes are wrong rather than that reading them failed.
bool is_corruption(int zip_error) {
  switch (zip_error) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_COMPNOTSUPP:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = path.find('/', start);
    parts.push_back(path.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool is_symlink_at(int dir, const std::string& name) {
  struct stat info {};
  return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// A folder inside `parent`, made when missing. A symbolic link in its place is removed first, so
// what follows lands in the install folder and never where the link points.
int open_directory(int parent, const std::string& name) {
  if (is_symlink_at(parent, name)) ::unlinkat(parent, name.c_str(), 0);
  if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A file inside `dir`, emptied; a symbolic link in its place is replaced, never written through.
int open_file(int dir, const std::string& name) {
  const auto open_it = [&] {
    return ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  };
  int fd = open_it();
  if (fd < 0 && errno == ELOOP && ::unlinkat(dir, name.c_str(), 0) == 0) fd = open_it();
  return fd;
}

struct Failure {
  std::string text;
  bool corrupt = false;
};

class Extraction {
 public:
  Extraction(const ExtractHooks& hooks, char* buffer, int root)
      : hooks_(hooks), buffer_(buffer), root_(root) {}

  std::optional<Failure> run(zip_t* archive) {
    const zip_int64_t total = zip_get_num_entries(archive, 0);
    const zip_int64_t step = std::max<zip_int64_t>(1, total / ArchiveExtractor::PROGRESS_STEPS);
    for (zip_int64_t index = 0; index < total; ++index) {
      if (hooks_.should_stop()) return Failure{std::string(CANCELLED_TEXT)};
      if (auto failure = extract_entry(archive, static_cast<zip_uint64_t>(index))) return failure;
      const zip_int64_t extracted = index + 1;
      if (total > ArchiveExtractor::MIN_ENTRIES_FOR_PROGRESS && extracted % step == 0) {
        const auto percent = extracted * 100 / total;
        hooks_.on_progress({static_cast<int>(95 + extracted * 5 / total),
                            fmt::format("Rozpakowywanie... {}%", percent)});
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<Failure> extract_entry(zip_t* archive, zip_uint64_t index) {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (!raw) return zip_failure(zip_get_error(archive));
    const std::string name = raw;

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    mode_t mode = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
      mode = static_cast<mode_t>(attributes >> 16);
    if (S_ISLNK(mode)) {
      console::print("⚠️ Pominięto dowiązanie symboliczne: {}", name);
      return std::nullopt;
    }

    const std::string relative = sanitized_entry_name(name);
    if (relative.empty()) return std::nullopt;
    std::vector<std::string> parts = split(relative);
    const bool is_directory = name.back() == '/' || name.back() == '\\' || S_ISDIR(mode);
    std::string leaf;
    if (!is_directory) {
      leaf = std::move(parts.back());
      parts.pop_back();
    }

    std::optional<Failure> failure;
    Fd dir = open_directories(parts, failure);
    if (failure || is_directory) return failure;
    return write_file(archive, index, dir.get(), leaf, mode);
  }

  Fd open_directories(const std::vector<std::string>& parts, std::optional<Failure>& failure) {
    Fd dir(::dup(root_));
    if (!dir) failure = Failure{disk_write_error(".", errno)};
    for (const std::string& part : parts) {
      if (failure) break;
      Fd next(open_directory(dir.get(), part));
      if (!next) failure = Failure{disk_write_error(part, errno)};
      dir = std::move(next);
    }
    return dir;
  }

  std::optional<Failure> write_file(zip_t* archive, zip_uint64_t index, int dir,
                                    const std::string& leaf, mode_t mode) {
    Fd out(open_file(dir, leaf));
    if (!out) return Failure{disk_write_error(leaf, errno)};

    ZipFile entry(zip_fopen_index(archive, index, 0));
    if (!entry) return zip_failure(zip_get_error(archive));
    for (;;) {
      if (hooks_.should_stop()) return Failure{std::string(CANCELLED_TEXT)};
      const zip_int64_t got = zip_fread(entry.get(), buffer_, ArchiveExtractor::READ_BLOCK_SIZE);
      if (got < 0) return zip_failure(zip_file_get_error(entry.get()));
      if (got == 0) break;
      if (auto failure = write_all(out.get(), static_cast<std::size_t>(got), leaf)) return failure;
    }
    if (mode != 0 && ::fchmod(out.get(), mode & 0777) != 0)
      return Failure{disk_write_error(leaf, errno)};
    return std::nullopt;
  }

  std::optional<Failure> write_all(int fd, std::size_t size, const std::string& leaf) {
    const char* data = buffer_;
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written <= 0) {
        if (written < 0 && errno == EINTR) continue;
        return Failure{disk_write_error(leaf, written < 0 ? errno : ENOSPC)};
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
  }

  static Failure zip_failure(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    if (is_corruption(code)) return Failure{std::string(CORRUPT_TEXT), true};
    return Failure{zip_error_strerror(error)};
  }

  const ExtractHooks& hooks_;
  char* buffer_;
  int root_;
};

Zip open_archive(const std::filesystem::path& archive, std::optional<Failure>& failure) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* opened = nullptr;
  if (zip_source_t* source = buffered_zip_source(archive, &error)) {
    opened = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!opened) zip_source_free(source);
  }
  if (!opened)
    failure = is_corruption(zip_error_code_zip(&error)) ? Failure{std::string(CORRUPT_TEXT), true}
                                                        : Failure{zip_error_strerror(&error)};
  zip_error_fini(&error);
  return Zip(opened);
}

}  // namespace

ArchiveExtractor::ArchiveExtractor(ExtractHooks hooks)
    : hooks_(std::move(hooks)), buffer_(new char[READ_BLOCK_SIZE]) {}

ExtractResult ArchiveExtractor::extract(const std::filesystem::path& archive,
                                        const std::filesystem::path& folder) {
  console::print("📦 Rozpakowywanie: {}", archive.filename().string());

  std::optional<Failure> failure;
  Zip zip = open_archive(archive, failure);
  Fd root;
  if (!failure) {
    root = Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) failure = Failure{fmt::format("{}: {}", folder.string(), std::strerror(errno))};
  }
  if (!failure) failure = Extraction(hooks_, buffer_.get(), root.get()).run(zip.get());

  if (!failure) {
    console::print("✅ Rozpakowano");
    return {true, false, {}};
  }
  if (failure->corrupt) {
    console::print("❌ {}", CORRUPT_TEXT);
    return {false, false, std::string(CORRUPT_TEXT)};
  }
  console::print("❌ Błąd rozpakowywania: {}", failure->text);
  return {false, failure->text == CANCELLED_TEXT,
          fmt::format("Błąd rozpakowywania: {}", failure->text)};
}

}  // namespace zorvex
