/*
 * Unpacks a ZIP through libzip into a staging folder and swaps the result into place. extract()
 * opens the archive; extract_staged() checks the space, makes the staging folder and hands its
 * descriptor to an Extraction, which walks the entries in index order. For each one it cleans the
 * name, opens the folders one level at a time relative to the last descriptor, and copies the data
 * through the one shared buffer. The first Failure ends the walk, and extract_staged() then
 * removes the staging folder.
 */
#include "install/archive_extractor.h"

#include "core/console.h"
#include "core/os_error.h"
#include "core/unique_fd.h"
#include "install/disk_error.h"
#include "install/entry_name.h"
#include "install/folder_swap.h"
#include "install/free_space.h"
#include "install/no_follow_file.h"
#include "install/zip_error_text.h"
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

// extract() compares a failure's text with this one to set `cancelled`, so no other failure may
// use it.
constexpr std::string_view CANCELLED_TEXT = "Anulowane przez użytkownika";
constexpr std::string_view CORRUPT_TEXT = "Uszkodzony plik ZIP";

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
    // An unsupported compression method also counts as damage, so the caller sees
    // `damaged_archive` set, as after a bad CRC.
    case ZIP_ER_COMPNOTSUPP:
      return true;
    default:
      return false;
  }
}

// Cuts at each slash: "data/maps/a.bin" gives "data", "maps", "a.bin". Without a slash the whole
// path is the single part; substr clamps the length that npos yields.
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
  // EEXIST is fine for a folder an earlier entry made; a plain file of that name makes the openat
  // below fail through O_DIRECTORY.
  if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

struct Failure {
  std::string text;    // the user's words
  std::string detail;  // the library's or the system's own text, for the console only
  bool corrupt = false;
};

Failure cancelled() { return {std::string(CANCELLED_TEXT), {}}; }

Failure corrupt(std::string detail = {}) { return {std::string(CORRUPT_TEXT), std::move(detail), true}; }

Failure system_failure(std::string text, int errno_value) {
  return {std::move(text), std::strerror(errno_value)};
}

Failure zip_failure(zip_error_t* error) {
  if (is_corruption(zip_error_code_zip(error))) return corrupt(zip_error_strerror(error));
  return {zip_error_text(error), zip_error_strerror(error)};
}

// What the archive's directory says its entries hold; nothing when it does not say for each.
std::optional<zip_uint64_t> declared_size(zip_t* archive) {
  zip_uint64_t total = 0;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < entries; ++index) {
    zip_stat_t stat;
    // One entry without a size voids the whole total, since a partial sum could let an archive
    // pass that does not fit.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
      return std::nullopt;
    total += stat.size;
  }
  return total;
}

// The archive must fit where it goes before anything is written.
std::optional<Failure> check_free_space(zip_t* archive, const std::filesystem::path& parent,
                                        const FreeSpaceQuery& free_space) {
  const auto needed = declared_size(archive);
  if (!needed) return corrupt("entry sizes missing from the central directory");
  const auto free = free_space ? free_space(parent) : free_bytes(parent);
  if (!free || *needed <= *free) return std::nullopt;  // nothing known: go on
  return Failure{shortfall_text(*needed, *free), std::strerror(ENOSPC)};
}

class Extraction {
 public:
  Extraction(const ExtractHooks& hooks, char* buffer, int root)
      : hooks_(hooks), buffer_(buffer), root_(root) {}

  std::optional<Failure> run(zip_t* archive) {
    const zip_int64_t total = zip_get_num_entries(archive, 0);
    // With 200 entries the step is 10: after entry 100 the hook gets 97 (95 + 500 / 200) and the
    // text "50%". From 11 to 19 entries the division gives 0, and the floor of 1 keeps `%` from
    // dividing by zero.
    const zip_int64_t step = std::max<zip_int64_t>(1, total / ArchiveExtractor::PROGRESS_STEPS);
    for (zip_int64_t index = 0; index < total; ++index) {
      if (hooks_.should_stop()) return cancelled();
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
    // The upper 16 bits are taken as a Unix mode only when the entry says a Unix system made it:
    // 0x81ED0000 gives 0100755, a regular file with 0755. Otherwise mode stays 0, so the entry
    // counts neither as a link nor, by mode, as a folder, and write_file changes no permissions.
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
      mode = static_cast<mode_t>(attributes >> 16);
    if (S_ISLNK(mode)) {
      console::print("⚠️ Pominięto dowiązanie symboliczne: {}", name);
      return std::nullopt;
    }

    const std::string relative = sanitized_entry_name(name);
    if (relative.empty()) return std::nullopt;
    if (relative.size() > ArchiveExtractor::MAX_ENTRY_NAME)
      return system_failure(os_error_text(ENAMETOOLONG), ENAMETOOLONG);
    std::vector<std::string> parts = split(relative);
    // A trailing slash alone can mark a folder, so an entry without a Unix mode is still
    // recognised; a backslash is accepted as well.
    const bool is_directory = name.back() == '/' || name.back() == '\\' || S_ISDIR(mode);
    std::string leaf;
    if (!is_directory) {
      leaf = std::move(parts.back());
      parts.pop_back();
    }

    std::optional<Failure> failure;
    UniqueFd dir = open_directories(parts, failure);
    // A folder entry is finished once its path exists; its mode is not applied.
    if (failure || is_directory) return failure;
    return write_file(archive, index, dir.get(), leaf, mode);
  }

  UniqueFd open_directories(const std::vector<std::string>& parts, std::optional<Failure>& failure) {
    // A copy of the root descriptor, since each one held here is closed once the next level is
    // open; without dup the first step would close the root that later entries need.
    UniqueFd dir(::dup(root_));
    if (!dir) failure = system_failure(disk_write_error(".", errno), errno);
    for (const std::string& part : parts) {
      if (failure) break;
      UniqueFd next(open_directory(dir.get(), part));
      if (!next) failure = system_failure(disk_write_error(part, errno), errno);
      // The move swaps, so `next` now holds the parent's descriptor and closes it at the end of
      // this round.
      dir = std::move(next);
    }
    return dir;
  }

  std::optional<Failure> write_file(zip_t* archive, zip_uint64_t index, int dir,
                                    const std::string& leaf, mode_t mode) {
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      return corrupt("entry size missing from the central directory");
    // Created before the entry is opened, so a failure below can leave an empty or partial file,
    // which goes with the staging folder.
    UniqueFd out(open_file_replacing_link(dir, leaf));
    if (!out) return system_failure(disk_write_error(leaf, errno), errno);

    ZipFile entry(zip_fopen_index(archive, index, 0));
    if (!entry) return zip_failure(zip_get_error(archive));
    zip_uint64_t written = 0;
    for (;;) {
      // Asked for each block, not just each entry, so that one huge file can still be cancelled
      // midway.
      if (hooks_.should_stop()) return cancelled();
      const zip_int64_t got = zip_fread(entry.get(), buffer_, ArchiveExtractor::READ_BLOCK_SIZE);
      if (got < 0) return zip_failure(zip_file_get_error(entry.get()));
      if (got == 0) break;
      written += static_cast<zip_uint64_t>(got);
      // A small archive must not unfold into more than it declares.
      if (written > stat.size)
        return corrupt(fmt::format("{} inflates beyond its declared {} bytes", leaf, stat.size));
      if (auto failure = write_all(out.get(), static_cast<std::size_t>(got), leaf)) return failure;
    }
    // Group and others never get write access to game files.
    constexpr mode_t KEPT_BITS = 0777 & ~(S_IWGRP | S_IWOTH);
    // 0775 becomes 0755, and 04755 loses its set-user-ID bit. fchmod sets the bits exactly, where
    // a mode given at creation would be cut by the umask.
    if (mode != 0 && ::fchmod(out.get(), mode & KEPT_BITS) != 0)
      return system_failure(disk_write_error(leaf, errno), errno);
    return std::nullopt;
  }

  std::optional<Failure> write_all(int fd, std::size_t size, const std::string& leaf) {
    const char* data = buffer_;
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written <= 0) {
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        const int error = written < 0 ? errno : ENOSPC;
        return system_failure(disk_write_error(leaf, error), error);
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
  }

  // Borrowed like `buffer_` and `root_`: the ArchiveExtractor keeps the hooks and buffer alive,
  // and extract_staged() closes the root after run() returns.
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
    // Only a successful open hands the source to the archive; after a failed one it must be freed
    // here.
    if (!opened) zip_source_free(source);
  }
  // Copies the texts out before zip_error_fini frees what zip_error_strerror returned.
  if (!opened) failure = zip_failure(&error);
  zip_error_fini(&error);
  return Zip(opened);
}

// Extracts into a new staging folder and swaps it into place; the staging folder goes on failure.
std::optional<Failure> extract_staged(const ExtractHooks& hooks, char* buffer, zip_t* archive,
                                      const std::filesystem::path& folder) {
  if (auto failure = check_free_space(archive, folder.parent_path(), hooks.free_space))
    return failure;
  const auto staging = create_staging_folder(folder);
  if (!staging) return system_failure(disk_write_error(folder, errno), errno);
  std::optional<Failure> failure;
  {
    // This scope closes the root descriptor before the swap and the clean-up below.
    UniqueFd root(::open(staging->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
      failure = system_failure(disk_write_error(*staging, errno), errno);
    else
      failure = Extraction(hooks, buffer, root.get()).run(archive);
  }
  if (!failure) {
    if (const int error = swap_into_place(*staging, folder))
      failure = system_failure(fmt::format("{}: {}", folder.filename().string(), os_error_text(error)), error);
  }
  std::error_code ignored;
  // Also covers a failed swap. An error while removing is dropped, so the caller hears the first
  // cause.
  if (failure) std::filesystem::remove_all(*staging, ignored);
  return failure;
}

}  // namespace

// One buffer serves each extract() call in turn, so one extractor must not run two extractions at
// once.
ArchiveExtractor::ArchiveExtractor(ExtractHooks hooks)
    : hooks_(std::move(hooks)), buffer_(new char[READ_BLOCK_SIZE]) {}

ExtractResult ArchiveExtractor::extract(const std::filesystem::path& archive,
                                        const std::filesystem::path& folder) {
  console::print("📦 Rozpakowywanie: {}", archive.filename().string());
  remove_staging_leftovers(folder);

  std::optional<Failure> failure;
  Zip zip = open_archive(archive, failure);
  if (!failure) failure = extract_staged(hooks_, buffer_.get(), zip.get(), folder);

  if (!failure) {
    console::print("✅ Rozpakowano");
    return {true, false, false, {}};
  }
  const std::string detail = failure->detail.empty() ? "" : fmt::format(" ({})", failure->detail);
  if (failure->corrupt) {
    console::print("❌ {}{}", CORRUPT_TEXT, detail);
    return {false, false, true, std::string(CORRUPT_TEXT)};
  }
  console::print("❌ Błąd rozpakowywania: {}{}", failure->text, detail);
  return {false, failure->text == CANCELLED_TEXT, false,
          fmt::format("Błąd rozpakowywania: {}", failure->text)};
}

}  // namespace zorvex
