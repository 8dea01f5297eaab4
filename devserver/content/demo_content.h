#pragma once

#include "content/demo_games.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::devserver {

// A demo game whose files exist.
struct PreparedGame {
  const DemoGame* game = nullptr;
  std::string archive_name;  // file name under games/
  std::string md5;
  std::uint64_t archive_bytes = 0;
  std::uint64_t installed_bytes = 0;
  std::vector<std::string> screenshot_names;  // file names under screenshots/
};

struct ServedFile {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string content_type;
};

// The demo content in the data folder: game archives, screenshots and the manifest that records
// the archives' digests. What exists is reused; an archive is made again when it is missing or
// when the demo game program has changed since it was made. Large games come only on request.
class DemoContent {
 public:
  struct Options {
    std::filesystem::path folder;        // holds games/, screenshots/, updates/ and manifest.json
    std::filesystem::path demo_program;  // put into every archive as game.exe
    bool with_large = false;
    // Games offered in their newer build (demo_games.h newer_build): the catalogue names its
    // version and size, its archive holds it, and updates/{id}/{version}/ what its update brings.
    std::vector<std::string> newer_builds;
    std::vector<std::string> left_out;  // ids of games the catalogue does not list
  };

  // Throws std::runtime_error when a file cannot be made.
  static DemoContent prepare(const Options& options);

  const std::vector<PreparedGame>& games() const { return games_; }
  const PreparedGame* find(std::string_view id) const;
  std::optional<ServedFile> archive(std::string_view file_name) const;
  std::optional<ServedFile> screenshot(std::string_view file_name) const;
  // Where the update script finds a newer build: {id}/{version}/ below it (an absolute path).
  std::filesystem::path update_builds() const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::vector<PreparedGame> games_;
  std::vector<std::unique_ptr<DemoGame>> newer_;  // the games the newer builds point at
};

}  // namespace zorvex::devserver
