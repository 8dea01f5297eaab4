#pragma once

#include "install/free_space.h"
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
  // The archive's own bytes are at fault (damaged, or entries larger than it says): fetching it
  // again may help, extracting it again cannot.
  bool damaged_archive = false;
  std::string error;  // the user's words when neither ok nor cancelled
};

struct ExtractHooks {
  std::function<bool()> should_stop;
  std::function<void(const ProgressReport&)> on_progress;
  FreeSpaceQuery free_space;  // unset: the file system's own answer
};

// Extracts a ZIP archive entry by entry into a staging folder beside the install folder, which
// takes the install folder's place only once the whole archive is out (install/folder_swap.h):
// a failed or cancelled extraction leaves the old install as it was. Nothing lands outside the
// folder: entry names are cleaned, symbolic links are neither created from the archive nor
// followed when they already exist. An entry may not write more than the archive's directory
// says it holds, and the whole archive must fit on the disk before it starts. The owner's
// permission bits and the execute bits of an entry are kept, so an executable stays executable;
// group and others never get write access.
class ArchiveExtractor {
 public:
  // Longer cleaned names are refused; real games keep well within Windows' 260.
  static constexpr std::size_t MAX_ENTRY_NAME = 2048;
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
