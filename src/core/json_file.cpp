/*
 * JSON values are dumped to text, and text is written to a freshly created temporary, flushed and
 * closed, and only then renamed over the target. A failure before the rename leaves the target as
 * it was, and the temporary is removed on the way out. Reading loads the whole file and hands it
 * to parse_json(), telling a missing file apart from one that cannot be opened.
 */
#include "core/json_file.h"

#include "core/json_text.h"
#include "core/os_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace zorvex {
namespace {

constexpr int TEMPORARY_NAME_ATTEMPTS = 8;

// A temporary beside `target` that no other writer uses: same stem, a random part, ".tmp".
// Created here with O_EXCL, so a name that another writer took is never shared.
int create_temporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  int fd = -1;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    temporary = target;
    // The mask keeps 32 bits, so the random part has exactly eight hex digits; the target's own
    // extension is dropped.
    temporary.replace_extension(fmt::format(".{:08x}.tmp", random() & 0xffffffffu));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name is worth another draw; other errors end the loop at once.
    if (fd >= 0 || errno != EEXIST) break;
  }
  return fd;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    // write may take fewer bytes than offered; the next round sends the rest.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

FileResult write_text_atomic(const std::filesystem::path& target, std::string_view text) {
  std::filesystem::path temporary;
  const int fd = create_temporary(target, temporary);
  if (fd < 0) return {false, fmt::format("{}: {}", temporary.string(), os_error_text(errno))};
  int error = 0;
  // Without fsync before the rename, a crash could leave the target's name on a file whose data
  // never reached the disk.
  if (!write_all(fd, text) || ::fsync(fd) != 0) error = errno;
  // close can report a late write error too; an earlier error is kept, as it is nearer the cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return {false, fmt::format("{}: {}", temporary.string(), os_error_text(error))};
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return {false, fmt::format("{}: {}", target.string(), os_error_text(ec.value()))};
  }
  return {true, {}};
}

FileResult write_json_atomic(const std::filesystem::path& target,
                             const nlohmann::ordered_json& value) {
  // With this handler invalid UTF-8 is written as U+FFFD; the default one would throw.
  return write_text_atomic(target, value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

JsonRead read_json_file(const std::filesystem::path& path) {
  JsonRead result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved first, because exists() makes system calls that may overwrite errno.
    const int open_errno = errno;
    std::error_code ec;
    result.missing = !std::filesystem::exists(path, ec);
    result.error = result.missing ? fmt::format("{}: brak pliku", path.string())
                                  : fmt::format("{}: {}", path.string(), os_error_text(open_errno));
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  JsonParse parsed = parse_json(text.str());
  result.ok = parsed.ok;
  result.value = std::move(parsed.value);
  result.error = std::move(parsed.error);
  return result;
}

}  // namespace zorvex
