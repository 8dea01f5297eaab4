#pragma once

#include "client/game_record.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zorvex {

using ProgressCallback = std::function<void(int progress, const std::string& status)>;
using CompletionCallback = std::function<void(bool success, const std::string& message)>;
// Closes the window that follows the job.
using WidgetCloser = std::function<void()>;

struct DownloadCallbacks {
  ProgressCallback progress;
  CompletionCallback completion;
  WidgetCloser widget;
};

// How far a running job has come.
struct DownloadProgress {
  double start_time = 0;        // seconds since the epoch
  std::int64_t downloaded = 0;  // bytes in the archive file so far
  std::int64_t total_size = 0;  // expected bytes, 0 when unknown
  std::int64_t resume_pos = 0;  // bytes already present when the current transfer began
};

// One download from the queue to its end. The manager's lock guards `callbacks` and `progress`;
// `cancelled` belongs to this job alone, so a cancelled worker that is still winding down never
// mistakes a later job of the same game for its own.
struct DownloadJob {
  GamePtr game;
  DownloadCallbacks callbacks;
  DownloadProgress progress;
  std::atomic<bool> cancelled{false};
  // Paused: the transfer ends like a cancelled one, but the partial archive stays.
  std::atomic<bool> paused{false};
};

}  // namespace zorvex
