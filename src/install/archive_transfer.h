#pragma once

#include "core/clock.h"
#include "install/free_space.h"
#include "install/transfer_meter.h"
#include "net/http_client.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zorvex {

enum class TransferEnd {
  Complete,     // the archive file holds the whole download
  Stopped,      // cancelled or the manager is closing; nothing more to report
  Failed,       // every attempt failed
  WriteFailed,  // the disk refused a write; not worth retrying
};

struct TransferOutcome {
  TransferEnd end = TransferEnd::Complete;
  std::string error;  // the user's words when Failed or WriteFailed
  // A failed attempt that asking again cannot mend (404, an address of another scheme): only
  // transport failures, 5xx, 408 and 429 are tried again.
  bool permanent = false;
  std::string detail;  // for the console: the network library's own description, if any
};

struct TransferSettings {
  std::size_t block_size = 0;  // the job's record moves once per block
  int max_retries = 0;
  int retry_backoff = 0;  // the wait before attempt i+1 is retry_backoff^i seconds
  std::chrono::milliseconds connect_timeout{0};
  std::chrono::milliseconds read_timeout{0};
  std::chrono::milliseconds progress_interval{0};
};

// What one transfer tells its job, and asks it. Every hook is set.
struct TransferHooks {
  std::function<bool()> should_stop;
  std::function<void(std::int64_t total, std::int64_t resume_pos)> on_start;
  std::function<void(std::int64_t downloaded)> on_written;
  std::function<void(const ProgressReport&)> on_progress;
  // Told of every piece that arrives, before it is written; may wait (the speed limit).
  std::function<void(std::size_t bytes)> on_received;
  // The free space where the archive goes.
  FreeSpaceQuery free_space;
};

// Downloads one archive into its file, resuming from what the file already holds and retrying
// with growing waits. A partial file is kept whatever happens, so a later transfer goes on from it.
// A resumed answer must start where the file ends, or the transfer starts again from 0. When the
// size is known, what is still to come must fit in the free space before a byte is asked for.
class ArchiveTransfer {
 public:
  ArchiveTransfer(net::HttpClient& client, Clock& clock, TransferSettings settings,
                  TransferHooks hooks);

  TransferOutcome download_with_resume(const std::string& url, const std::filesystem::path& archive,
                                       const std::string& name);

 private:
  std::int64_t query_size(const std::string& url);
  // One attempt: a GET from `resume_pos` streamed into the archive. A server that ignores Range
  // gets a second GET from 0 within the same attempt.
  TransferOutcome download_stream(const std::string& url, const std::filesystem::path& archive,
                                  std::int64_t& resume_pos, std::int64_t expected,
                                  const std::string& name);
  net::Request request_for(const std::string& url, bool& stopped) const;

  net::HttpClient& client_;
  Clock& clock_;
  TransferSettings settings_;
  TransferHooks hooks_;
};

}  // namespace zorvex
