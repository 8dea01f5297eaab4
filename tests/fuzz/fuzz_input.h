#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

// What the harnesses share: the fuzzer's bytes as text or as a file, and a quiet console.
namespace zorvex::fuzzing {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The bytes as a file the launcher's readers open by path: memory-backed, so a run costs no disk
// I/O, and reached as /proc/self/fd/N.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Console lines go nowhere for the rest of the run.
void silence_console();

// A folder of this run's own for files a harness needs (a key file), removed at exit.
const std::filesystem::path& scratch_folder();

// Ends the run as a crash the fuzzer reports: an invariant of the code under test is broken.
[[noreturn]] void broken(const char* what);

}  // namespace zorvex::fuzzing
