#pragma once

#include "core/time_text.h"

#include <filesystem>
#include <string>

namespace zorvex {

// What opening the launcher's database at start came to.
struct DatabaseStart {
  bool usable = false;
  // For the user, in Polish, naming the file: why the launcher cannot go on, or (when usable)
  // that a damaged file was set aside for a new one. Empty when there is nothing to say.
  std::string message;
};

// Opens the database once, with its schema and default settings, before anything else uses it.
// A damaged file (and its write-ahead log) is set aside under a dated name and a new database
// is made in its place; a full disk, missing rights or any other failure cannot be mended here.
// Console lines carry SQLite's own words; `now` dates a file set aside.
DatabaseStart prepare_database(const std::filesystem::path& db_path, SystemTime now);

}  // namespace zorvex
