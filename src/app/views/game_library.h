#pragma once

#include "app/views/library_entry.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvex {

// What the game views and actions ask of the library client: the user's server library and
// the installed games it starts. The program's is the shared GameManager; tests give exact
// answers through a fake.
class GameLibrary {
 public:
  virtual ~GameLibrary() = default;

  // Blocking; worker threads.
  virtual std::vector<LibraryEntry> get_server_library() = 0;
  virtual std::pair<bool, nlohmann::ordered_json> add_to_library_server(
      std::string_view game_id) = 0;
  // The install folder the local database knows for the game. Any thread.
  virtual std::optional<std::string> get_local_install_path(std::string_view game_id) = 0;

  // UI thread only.
  virtual bool is_game_running(std::string_view game_id) = 0;
  virtual std::pair<bool, std::string> launch_game(std::string_view game_id,
                                                   const std::filesystem::path& install_path) = 0;
};

}  // namespace zorvex
