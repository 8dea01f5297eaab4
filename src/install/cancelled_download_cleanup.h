#pragma once

#include "core/clock.h"
#include "core/paths.h"

#include <chrono>
#include <string>

namespace zorvex {

// What a cancelled download leaves behind, removed a moment after the cancel so that the worker
// has let go of its files: the install folder, the archive, stray "{id}.zip.part*" pieces and a
// "{id}_backup" folder in the downloads folder. Blocks; run it off the UI thread.
class CancelledDownloadCleanup {
 public:
  static constexpr std::chrono::milliseconds START_DELAY{1000};
  // A file the system still holds (no right to delete it yet) gets one more try after this.
  static constexpr std::chrono::milliseconds RETRY_DELAY{500};

  CancelledDownloadCleanup(Paths paths, Clock& clock) : paths_(std::move(paths)), clock_(clock) {}

  void run(const std::string& game_id);

 private:
  void remove_archive(const std::filesystem::path& archive);

  Paths paths_;
  Clock& clock_;
};

}  // namespace zorvex
