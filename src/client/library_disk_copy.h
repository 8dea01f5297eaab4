#pragma once

#include "client/library_entry.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

inline constexpr const char* LIBRARY_COPY_FILE_NAME = "library_cache.json";

// library_cache.json beside the catalogue's disk copy: each user's last good library answer,
// so that the library, with the games installed on this computer, shows when the server cannot
// be reached. One JSON object: {"users": {name: {"saved_at": local ISO time, "library": [...]}}},
// replaced whole on every write (temporary file, then a rename).
class LibraryDiskCopy {
 public:
  explicit LibraryDiskCopy(std::filesystem::path file);

  // The user's stored list; null when there is none or the file cannot be read.
  LibraryList load(std::string_view username) const;
  // Replaces the user's list and keeps the other users'. A failure is printed; nothing else
  // depends on the copy.
  void save(std::string_view username, const std::vector<LibraryEntry>& library);

  const std::filesystem::path& file() const { return file_; }

 private:
  nlohmann::ordered_json read_users_locked() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;  // one read-modify-write at a time
};

}  // namespace zorvex
