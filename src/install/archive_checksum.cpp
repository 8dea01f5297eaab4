/*
 * Checks an archive's MD5 against its game record. verify_checksum picks the expected digest and
 * asks file_md5 for the actual one, which streams the file through one heap block and a running
 * digest, so memory use does not grow with the archive. Only a digest that was computed and
 * differs yields false.
 */
#include "install/archive_checksum.h"

#include "core/console.h"
#include "core/digest.h"
#include "core/text.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace zorvex {

std::optional<std::string> file_md5(const std::filesystem::path& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = fmt::format("{}: {}", file.filename().string(), std::strerror(errno));
    return std::nullopt;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const std::unique_ptr<char[]> block(new char[CHECKSUM_BLOCK_SIZE]);
  Md5 md5;
  for (bool at_end = false; !at_end;) {
    std::size_t filled = 0;
    while (filled < CHECKSUM_BLOCK_SIZE) {
      const ssize_t got = ::read(fd, block.get() + filled, CHECKSUM_READ_SIZE);
      if (got == 0) {
        at_end = true;
        break;
      }
      if (got < 0) {
        // A signal cut the call short before any data came, so the same read is tried again.
        if (errno == EINTR) continue;
        error = fmt::format("{}: {}", file.filename().string(), std::strerror(errno));
        ::close(fd);
        return std::nullopt;
      }
      md5.update(block.get() + filled, static_cast<std::size_t>(got));
      filled += static_cast<std::size_t>(got);
    }
  }
  ::close(fd);
  return md5.hex_digest();
}

bool verify_checksum(const std::filesystem::path& archive, const GameRecord& game) {
  std::string expected = game.text("checksum");
  if (expected.empty()) expected = game.text("md5");
  if (expected.empty()) {
    console::print("ℹ️ Brak checksum - pomijam weryfikację");
    return true;
  }

  console::print("🔍 Weryfikacja checksum...");
  std::string error;
  const auto actual = file_md5(archive, error);
  if (!actual) {
    console::print("⚠️ Błąd weryfikacji: {}", error);
    return true;
  }
  // file_md5 gives lower-case hex while a record may hold "AB12...", so only the expected side
  // needs lowering.
  if (*actual == utf8_lower(expected)) {
    console::print("✅ Checksum prawidłowy: {}...", actual->substr(0, 8));
    return true;
  }
  console::print("❌ Błąd checksum!\n  Oczekiwany: {}\n  Otrzymany: {}", expected, *actual);
  return false;
}

}  // namespace zorvex
