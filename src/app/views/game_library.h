#pragma once

#include "client/library_entry.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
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

  // Blocking; worker threads. The list is shared, never null, and never changes once answered.
  virtual LibraryList get_server_library() = 0;
  // As get_server_library, but null when the library could not be read at all (no answer, and
  // no earlier list kept), so that failure is not taken for an empty library.
  virtual LibraryList fetch_server_library() = 0;
  virtual std::pair<bool, nlohmann::ordered_json> add_to_library_server(
      std::string_view game_id) = 0;
  virtual bool remove_from_library_server(std::string_view game_id) = 0;
  // Tells the server whether the game is installed now (without a path).
  virtual bool update_install_status(std::string_view game_id, bool installed) = 0;
  // The install folder the local database knows for the game. Any thread.
  virtual std::optional<std::string> get_local_install_path(std::string_view game_id) = 0;

  // UI thread only.
  virtual bool is_game_running(std::string_view game_id) = 0;
  virtual std::pair<bool, std::string> launch_game(std::string_view game_id,
                                                   const std::filesystem::path& install_path) = 0;
};

}  // namespace zorvex
