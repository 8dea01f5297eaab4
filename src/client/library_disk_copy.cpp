/*
 * Keeps each user's library list in a JSON file, with one mutex covering every load and save. A
 * save reads the whole users object, replaces one name and writes it back, holding the lock
 * throughout so that two saves cannot drop each other's user.
 */
#include "client/library_disk_copy.h"

#include "core/console.h"
#include "core/json_file.h"
#include "core/time_text.h"

#include <chrono>

namespace zorvex {

LibraryDiskCopy::LibraryDiskCopy(std::filesystem::path file) : file_(std::move(file)) {}

// The caller holds mutex_, which cannot be locked twice. An unreadable file, or one without a
// `users` object, gives an empty object: load then finds nobody, and save writes a file with just
// its own user.
nlohmann::ordered_json LibraryDiskCopy::read_users_locked() const {
  const JsonRead read = read_json_file(file_);
  if (!read.ok || !read.value.is_object()) return nlohmann::ordered_json::object();
  const auto users = read.value.find("users");
  if (users == read.value.end() || !users->is_object()) return nlohmann::ordered_json::object();
  return *users;
}

LibraryList LibraryDiskCopy::load(std::string_view username) const {
  std::lock_guard lock(mutex_);
  const nlohmann::ordered_json users = read_users_locked();
  const auto user = users.find(std::string(username));
  if (user == users.end() || !user->is_object()) return nullptr;
  const auto library = user->find("library");
  if (library == user->end() || !library->is_array()) return nullptr;
  return library_list(*library);
}

void LibraryDiskCopy::save(std::string_view username, const std::vector<LibraryEntry>& library) {
  std::lock_guard lock(mutex_);
  nlohmann::ordered_json users = read_users_locked();
  users[std::string(username)] = {{"saved_at", iso_local(std::chrono::system_clock::now())},
                                  {"library", library_json(library)}};
  if (const FileResult written = write_json_atomic(file_, {{"users", std::move(users)}});
      !written.ok)
    console::print("⚠️ Błąd zapisu kopii biblioteki: {}", written.error);
}

}  // namespace zorvex
