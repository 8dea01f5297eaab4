#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zorvex {

struct SoundPackExtraction {
  enum class Outcome { Extracted, NotZip, Failed };
  Outcome outcome = Outcome::Failed;
  std::string error;  // for Failed: what went wrong
  int files = 0;      // sound files written
};

// Takes from the pack only the sound files of SOUND_FILES at its root (after the install
// extractor's cleaning of entry names), each a regular file of at most MAX_SOUND_BYTES; every
// other entry is left in the archive. Files are written inside `sounds_dir` only: a symbolic link
// in a file's place is replaced, never written through.
class SoundPackExtractor {
 public:
  // An interface sound lasts a second or two; a larger entry is no sound of the pack.
  static constexpr std::uint64_t MAX_SOUND_BYTES = 4u * 1024 * 1024;

  static SoundPackExtraction extract(const std::filesystem::path& archive,
                                     const std::filesystem::path& sounds_dir);
};

}  // namespace zorvex
