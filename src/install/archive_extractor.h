#pragma once

#include "install/transfer_meter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zorvex {

struct ExtractResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;  // the user's words when neither ok nor cancelled
};

struct ExtractHooks {
  std::function<bool()> should_stop;
  std::function<void(const ProgressReport&)> on_progress;
};

// Extracts a ZIP archive entry by entry into an install folder, overwriting what is there. Nothing
// lands outside the folder: entry names are cleaned, symbolic links are neither created from the
// archive nor followed when they already exist. Unix permission bits of an entry are kept, so an
// executable stays executable.
class ArchiveExtractor {
 public:
  // Small enough that what is inflated is still in the processor's cache when it is written.
  static constexpr std::size_t READ_BLOCK_SIZE = 65536;
  // Progress above this many entries only; 95 to 100 in about twenty steps.
  static constexpr std::int64_t MIN_ENTRIES_FOR_PROGRESS = 10;
  static constexpr std::int64_t PROGRESS_STEPS = 20;

  explicit ArchiveExtractor(ExtractHooks hooks);

  ExtractResult extract(const std::filesystem::path& archive, const std::filesystem::path& folder);

 private:
  ExtractHooks hooks_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace zorvex
