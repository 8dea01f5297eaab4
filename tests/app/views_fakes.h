#pragma once

#include "app/views/game_library.h"
#include "client/game_record.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zorvex::testing {

// A record as the catalogue client makes it from a server entry.
GamePtr game_record(nlohmann::ordered_json server_entry);
// The library entries of the server's objects, as the library client reads its answer.
std::vector<LibraryEntry> library_entries(const std::vector<nlohmann::ordered_json>& objects);

// The library client with the answers a test sets; counts what is asked of it.
class FakeGameLibrary : public GameLibrary {
 public:
  struct Launch {
    std::string game_id;
    std::filesystem::path install_path;
  };

  LibraryList get_server_library() override;
  LibraryList fetch_server_library() override;
  std::pair<bool, nlohmann::ordered_json> add_to_library_server(std::string_view game_id) override;
  bool remove_from_library_server(std::string_view game_id) override;
  bool update_install_status(std::string_view game_id, bool installed) override;
  std::optional<std::string> get_local_install_path(std::string_view game_id) override;
  bool is_game_running(std::string_view game_id) override;
  std::pair<bool, std::string> launch_game(std::string_view game_id,
                                           const std::filesystem::path& install_path) override;

  // The server's objects of the next answers; the lists answered before stay as they were.
  void set_entries(const std::vector<nlohmann::ordered_json>& objects);
  void set_local_path(const std::string& game_id, std::string path);

  std::atomic<int> library_calls = 0;
  // The library cannot be read: fetch_server_library answers null.
  std::atomic<bool> unreadable = false;
  std::atomic<bool> remove_answer = true;
  // Worker-thread records, read once the worker has answered.
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, bool>> install_reports;
  // UI-thread state.
  std::set<std::string> running;
  std::pair<bool, std::string> launch_answer{true, "Uruchomiono"};
  std::vector<Launch> launches;

 private:
  std::mutex mutex_;
  LibraryList entries_ = std::make_shared<const std::vector<LibraryEntry>>();
  std::map<std::string, std::string, std::less<>> local_paths_;
};

}  // namespace zorvex::testing
