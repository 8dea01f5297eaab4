/*
 * Keeps the whole document as one JSON tree and answers every question from it. Each way of
 * building it ends in normalise(), so lookups and additions can rely on the lists being there.
 * Additions pass through add_once(), which refuses a value already listed, and a merge replays the
 * local marks onto the server's copy.
 */
#include "social/notification_document.h"

#include <algorithm>

namespace zorvex {
namespace {

constexpr const char* LISTS[] = {"invites", "games", "read"};

}  // namespace

NotificationDocument::NotificationDocument(std::string_view username) {
  document_ = Json::object();
  normalise(username);
}

// Data that is not an object, such as null, leaves the fresh empty document. Otherwise the copy
// replaces it whole, unknown keys included, and has to be normalised again.
NotificationDocument NotificationDocument::from_server(std::string_view username, const Json& data) {
  NotificationDocument document(username);
  if (data.is_object()) {
    document.document_ = data;
    document.normalise(username);
  }
  return document;
}

// Repairs only what is missing or of the wrong kind and leaves valid content alone. The const
// lookups use at(), which throws on a missing key, so this must run before them.
void NotificationDocument::normalise(std::string_view username) {
  if (!document_.contains("username") || !document_["username"].is_string())
    document_["username"] = std::string(username);
  if (!document_.contains("notifications") || !document_["notifications"].is_object())
    document_["notifications"] = Json::object();
  Json& lists = document_["notifications"];
  if (!lists.contains("messages") || !lists["messages"].is_object()) lists["messages"] = Json::object();
  for (const char* key : LISTS)
    if (!lists.contains(key) || !lists[key].is_array()) lists[key] = Json::array();
  for (auto& [name, keys] : lists["messages"].items())
    if (!keys.is_array()) keys = Json::array();
}

void NotificationDocument::merge_from_server(const Json& data) {
  if (!data.is_object()) return;
  NotificationDocument server = from_server(document_["username"].get<std::string>(), data);
  const Json mine = marks();
  // Server marks keep their order and local ones not yet listed follow: server [a, b] with local
  // [b, c] gives [a, b, c].
  for (const char* key : LISTS)
    for (const Json& value : mine[key])
      if (value.is_string()) add_once(server.marks()[key], value.get<std::string>());
  for (const auto& [name, keys] : mine["messages"].items())
    for (const Json& value : keys)
      if (value.is_string()) server.add_message(name, value.get<std::string>());
  document_ = std::move(server.document_);
}

NotificationDocument::Json& NotificationDocument::marks() { return document_["notifications"]; }
const NotificationDocument::Json& NotificationDocument::marks() const { return document_.at("notifications"); }

// The is_string() test comes first because get<std::string>() throws on any other kind of value.
bool NotificationDocument::contains(const Json& list, std::string_view value) {
  return std::any_of(list.begin(), list.end(),
                     [&](const Json& item) { return item.is_string() && item.get<std::string>() == value; });
}

bool NotificationDocument::add_once(Json& list, std::string_view value) {
  if (contains(list, value)) return false;
  list.push_back(std::string(value));
  return true;
}

bool NotificationDocument::invite_known(std::string_view from) const {
  return contains(marks().at("invites"), from);
}

bool NotificationDocument::game_known(std::string_view game_id) const {
  return contains(marks().at("games"), game_id);
}

// The read list is shared by all friends, so a key found there counts as known whatever name is
// passed.
bool NotificationDocument::message_known(std::string_view friend_name, std::string_view key) const {
  if (contains(marks().at("read"), key)) return true;
  const Json& messages = marks().at("messages");
  const auto found = messages.find(friend_name);
  return found != messages.end() && contains(*found, key);
}

bool NotificationDocument::add_invite(std::string_view from) { return add_once(marks()["invites"], from); }

bool NotificationDocument::add_game(std::string_view game_id) { return add_once(marks()["games"], game_id); }

bool NotificationDocument::add_message(std::string_view friend_name, std::string_view key) {
  Json& messages = marks()["messages"];
  Json& keys = messages[std::string(friend_name)];
  // operator[] creates a null entry for a friend seen for the first time; it becomes an array
  // here.
  if (!keys.is_array()) keys = Json::array();
  const bool added = add_once(keys, key);
  // The addition to the read list stands left of ||, so it runs even when the friend's own list
  // has already changed.
  return add_once(marks()["read"], key) || added;
}

// The stamps go into the held document too, so json() shows them afterwards; the caller gets a
// copy.
nlohmann::ordered_json NotificationDocument::for_saving(std::string_view last_check,
                                                        std::string_view version) {
  document_["last_check"] = std::string(last_check);
  document_["version"] = std::string(version);
  return document_;
}

}  // namespace zorvex
