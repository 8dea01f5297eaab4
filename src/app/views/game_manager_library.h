/*
 * Declares the adapter that lets views and their workers use the shared manager through
 * GameLibrary alone.
 */
#pragma once

#include "app/views/game_library.h"

#include <memory>

namespace zorvex {

// A forward declaration is enough for a shared_ptr member, and it keeps the manager's header out
// of the files that include this one.
class GameManager;

// The program's library client behind the views' interface.
class GameManagerLibrary : public GameLibrary {
 public:
  // The manager must not be null, as the methods use it without a check.
  explicit GameManagerLibrary(std::shared_ptr<GameManager> manager)
      : manager_(std::move(manager)) {}

  LibraryList get_server_library() override;
  LibraryList fetch_server_library() override;
  std::pair<bool, nlohmann::ordered_json> add_to_library_server(std::string_view game_id) override;
  bool remove_from_library_server(std::string_view game_id) override;
  bool update_install_status(std::string_view game_id, bool installed) override;
  std::optional<std::string> get_local_install_path(std::string_view game_id) override;
  bool is_game_running(std::string_view game_id) override;
  std::pair<bool, std::string> launch_game(std::string_view game_id,
                                           const std::filesystem::path& install_path) override;

 private:
  // Shared ownership keeps the manager alive for as long as a worker holds this adapter.
  std::shared_ptr<GameManager> manager_;
};

}  // namespace zorvex
