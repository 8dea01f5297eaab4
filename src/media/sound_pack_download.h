#pragma once

#include "net/http_client.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace zorvex {

// Fetches the sound pack into `temp_file` in pieces (never whole in memory), with a progress line
// when the size is known, and unpacks its sounds into `sounds_dir`. Blocking: runs on a worker.
// Every outcome is printed; after a failure the temporary file stays where it is.
class SoundPackDownload {
 public:
  static constexpr std::chrono::seconds TIMEOUT{30};
  static constexpr std::size_t CHUNK_SIZE = 8192;

  struct Place {
    std::string url;
    std::filesystem::path temp_file;   // HOME/temp_sounds.zip
    std::filesystem::path sounds_dir;  // HOME/effects
  };

  // True when the pack was unpacked. `keep_going` false ends the transfer (shutdown).
  static bool run(net::HttpClient& http, const Place& place, std::function<bool()> keep_going);
};

// "   \r   Postęp: 50.0% (4 KB / 8 KB)": the line rewritten after each piece.
std::string sound_progress_text(std::uint64_t downloaded, std::uint64_t total);

}  // namespace zorvex
