/*
 * Answers the views' library interface by handing each call to the shared manager and returning
 * its result as it comes. No locking or change of thread is added here, so the thread rules of
 * GameLibrary remain the caller's to keep.
 */
#include "app/views/game_manager_library.h"

#include "client/game_manager.h"

namespace zorvex {

LibraryList GameManagerLibrary::get_server_library() {
  return manager_->get_server_library();
}

// A null list is passed on as it is, since callers such as the statistics window read it as a
// failed read and not as an empty library.
LibraryList GameManagerLibrary::fetch_server_library() {
  return manager_->fetch_server_library();
}

bool GameManagerLibrary::remove_from_library_server(std::string_view game_id) {
  return manager_->remove_from_library_server(game_id);
}

bool GameManagerLibrary::update_install_status(std::string_view game_id, bool installed) {
  return manager_->update_install_status(game_id, installed);
}

std::pair<bool, nlohmann::ordered_json> GameManagerLibrary::add_to_library_server(
    std::string_view game_id) {
  return manager_->add_to_library_server(game_id);
}

std::optional<std::string> GameManagerLibrary::get_local_install_path(std::string_view game_id) {
  return manager_->get_local_install_path(game_id);
}

bool GameManagerLibrary::is_game_running(std::string_view game_id) {
  return manager_->is_game_running(game_id);
}

std::pair<bool, std::string> GameManagerLibrary::launch_game(
    std::string_view game_id, const std::filesystem::path& install_path) {
  return manager_->launch_game(game_id, install_path);
}

}  // namespace zorvex
