/*
 * Unpacks the known sound files from a zip archive into a directory. extract() opens the archive
 * read-only, walks its entries, filters them by cleaned name, type and declared size, and passes
 * the rest to write_entry(), which copies into a ".part" file and renames it into place. File
 * operations on the sounds go through one directory descriptor opened at the start. A refused
 * entry is skipped with a warning, while a failed copy ends the run and leaves the files already
 * written in place.
 */
#include "media/sound_pack_extractor.h"

#include "core/console.h"
#include "core/unique_fd.h"
#include "install/entry_name.h"
#include "install/no_follow_file.h"
#include "install/zip_error_text.h"
#include "media/sound_files.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvex {
namespace {

// zip_discard closes the archive without writing anything back to it.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool is_sound_file(const std::string& name) {
  return std::any_of(SOUND_FILES.begin(), SOUND_FILES.end(),
                     [&](const SoundFile& sound) { return sound.file == name; });
}

// One write may take fewer bytes than asked: if 5000 of 8192 go out, the loop continues at offset
// 5000 with 3192 left. An interrupted call is repeated; a result of 0 counts as failure, since
// retrying could loop forever.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The entry's type from its unix attributes; 0 when the archive does not say.
mode_t entry_type(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // The upper 16 bits hold the unix mode: 0x81A40000 gives 0x81A4, octal 100644, which masks to
  // S_IFREG. A symbolic link, 0xA1FF, masks to S_IFLNK and is refused by extract(), while 0 is let
  // through.
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 &&
      opsys == ZIP_OPSYS_UNIX)
    return static_cast<mode_t>(attributes >> 16) & S_IFMT;
  return 0;
}

std::optional<std::string> copy_entry(zip_t* archive, zip_uint64_t index, int dir,
                                      const std::string& name, const std::string& part,
                                      std::uint64_t declared) {
  std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return zip_error_text(zip_get_error(archive));
  UniqueFd out(open_file_replacing_link(dir, part));
  if (!out) return fmt::format("{}: {}", name, std::strerror(errno));
  char buffer[8192];
  std::uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
    if (got < 0) return zip_error_text(zip_file_get_error(entry.get()));
    if (got == 0) {
      // The rename comes only after the end of the entry, so the final name does not show a copy
      // still under way. It replaces an existing file or link of that name in one step.
      if (::renameat(dir, part.c_str(), dir, name.c_str()) != 0)
        return fmt::format("{}: {}", name, std::strerror(errno));
      return std::nullopt;
    }
    written += static_cast<std::uint64_t>(got);
    // The size check in extract() trusts the archive's own figure, so the bytes really unpacked
    // are counted too, and tested before they are written.
    if (written > declared) return fmt::format("{}: więcej danych, niż podaje archiwum", name);
    if (!write_all(out.get(), buffer, static_cast<std::size_t>(got)))
      return fmt::format("{}: {}", name, std::strerror(errno ? errno : ENOSPC));
  }
}

// Writes one entry beside its place and then moves it there, so a file that is present is whole
// (the pack counts as present by its files); an error text when it could not.
std::optional<std::string> write_entry(zip_t* archive, zip_uint64_t index, int dir,
                                       const std::string& name, std::uint64_t declared) {
  const std::string part = name + ".part";
  auto failure = copy_entry(archive, index, dir, name, part, declared);
  // The failure text is already built, so errno may change here. When the copy stopped before
  // creating the file, there is nothing to remove and the result is ignored.
  if (failure) ::unlinkat(dir, part.c_str(), 0);
  return failure;
}

}  // namespace

SoundPackExtraction SoundPackExtractor::extract(const std::filesystem::path& archive_path,
                                                const std::filesystem::path& sounds_dir) {
  // The outcome starts as Failed, so the early returns below need to set only the error text.
  SoundPackExtraction result;
  int open_error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(archive_path.c_str(), ZIP_RDONLY, &open_error));
  if (!archive) {
    if (open_error == ZIP_ER_NOZIP) {
      result.outcome = SoundPackExtraction::Outcome::NotZip;
      return result;
    }
    zip_error_t error;
    zip_error_init_with_code(&error, open_error);
    result.error = zip_error_text(&error);
    // Released after the text has been taken, because the message may belong to the error object.
    zip_error_fini(&error);
    return result;
  }
  std::error_code fs_error;
  // An error here is not examined: if the directory is unusable, the open below fails and supplies
  // the reason.
  std::filesystem::create_directories(sounds_dir, fs_error);
  UniqueFd dir(::open(sounds_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    result.error = fmt::format("{}: {}", sounds_dir.string(), std::strerror(errno));
    return result;
  }
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    if (!raw) continue;
    const std::string name = sanitized_entry_name(raw);
    if (!is_sound_file(name)) continue;
    const mode_t type = entry_type(archive.get(), index);
    zip_stat_t stat;
    // An entry without a declared size is refused as well, because copy_entry() needs one as its
    // limit. A size of exactly 4194304 bytes passes, one byte more does not.
    if ((type != 0 && type != S_IFREG) || zip_stat_index(archive.get(), index, 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > MAX_SOUND_BYTES) {
      console::print("⚠️ Pominięto {} z paczki dźwięków", raw);
      continue;
    }
    if (auto failure = write_entry(archive.get(), index, dir.get(), name, stat.size)) {
      result.error = *failure;
      return result;
    }
    // Two entries that clean to the same name count twice, and the later one replaces the earlier.
    ++result.files;
  }
  result.outcome = SoundPackExtraction::Outcome::Extracted;
  return result;
}

}  // namespace zorvex
