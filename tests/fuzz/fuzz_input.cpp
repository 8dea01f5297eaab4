/*
 * Gives the fuzz harnesses in-memory input files, a muted console, a scratch folder and a way to
 * abort. An InputFile owns its descriptor, so its path is good only while the object lives.
 * Failures in this set-up also end the run through broken().
 */
#include "fuzz_input.h"

#include "core/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace zorvex::fuzzing {

// fd_ is declared before path_, so the descriptor exists when the path is built: 5 gives
// /proc/self/fd/5.
InputFile::InputFile(const std::uint8_t* data, std::size_t size)
    : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)),
      path_("/proc/self/fd/" + std::to_string(fd_)) {
  if (fd_ < 0) broken("memfd_create failed");
  // write may take fewer bytes than asked, so the loop goes on from done; empty input skips it.
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = ::write(fd_, data + done, size - done);
    if (written <= 0) broken("writing the input failed");
    done += static_cast<std::size_t>(written);
  }
}

InputFile::~InputFile() { ::close(fd_); }

void silence_console() {
  console::set_sink([](std::string_view) {});
}

const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "zorvex-fuzz-XXXXXX").string();
    if (!::mkdtemp(name.data())) broken("mkdtemp failed");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_folder(), ignored);
    });
    return std::filesystem::path(name);
  }();
  return folder;
}

void broken(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

}  // namespace zorvex::fuzzing
