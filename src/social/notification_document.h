#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace zorvex {

// The user's notification document as the server keeps it: what has been notified already
// (invitations by sender, games by id, messages by key), the time of the last save and the
// launcher's version. Its lists only grow, and keys the server adds are kept and sent back.
class NotificationDocument {
 public:
  using Json = nlohmann::ordered_json;

  // A new document for `username`.
  explicit NotificationDocument(std::string_view username);
  // The server's copy; anything missing or of the wrong kind starts empty.
  static NotificationDocument from_server(std::string_view username, const Json& data);

  // Takes in the server's copy that arrived late: its keys win where they are not lists of
  // marks, and the marks of both are kept.
  void merge_from_server(const Json& data);

  bool invite_known(std::string_view from) const;
  bool game_known(std::string_view game_id) const;
  bool message_known(std::string_view friend_name, std::string_view key) const;
  // Each answers whether the document changed.
  bool add_invite(std::string_view from);
  bool add_game(std::string_view game_id);
  bool add_message(std::string_view friend_name, std::string_view key);

  // The document to send, stamped with the save's time and version.
  Json for_saving(std::string_view last_check, std::string_view version);
  const Json& json() const { return document_; }

 private:
  Json& marks();
  const Json& marks() const;
  static bool add_once(Json& list, std::string_view value);
  static bool contains(const Json& list, std::string_view value);
  void normalise(std::string_view username);

  Json document_;
};

}  // namespace zorvex
