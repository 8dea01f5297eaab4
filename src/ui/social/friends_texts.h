#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the friends view shows of the social records, without widgets.
namespace zorvex::social_views {

using Json = nlohmann::ordered_json;

// The records whose `username`, lower-cased, contains the trimmed, lower-cased query; an empty
// query keeps all.
std::vector<Json> filter_friends(const std::vector<Json>& friends, std::string_view query);

// "({total} znajomych)" without a query, "({shown}/{total} znalezionych)" with one.
std::string friend_counter_text(std::size_t shown, std::size_t total, std::string_view query);

// A friend card's second line: "Ostatnio: {first 10 characters of lastSeen}" when the record
// has `lastSeen`, else "● Online" or "● Offline" by its `status`.
struct SeenLine {
  std::string text;
  bool online = false;  // drawn in `success` rather than `text_muted`
};
SeenLine friend_seen_line(const Json& record);
bool friend_online(const Json& record);

// An invitation's time stamp as "%d.%m.%Y %H:%M", the wall-clock time as written ("Z" and
// offsets are read, not applied); the raw text when it cannot be read.
std::string invite_date_text(std::string_view timestamp);

// Why a name cannot be invited ("Wpisz nazwę użytkownika", "Nie możesz dodać samego siebie!"),
// or nothing. `name` is trimmed already.
std::optional<std::string> add_friend_refusal(std::string_view name,
                                              const std::optional<std::string>& me);

// The error line of a refused invitation: the answer's `error`, "Błąd" for an object without
// one, the text of anything else.
std::string add_friend_error_text(const Json& answer);

// The text under `key` of a record, `fallback` when it is missing or empty.
std::string text_or(const Json& record, std::string_view key, std::string_view fallback = "Unknown");

// An id under `key`: its text, or a whole number written out; empty when missing.
std::string id_text(const Json& record, std::string_view key);

// A group card's buttons besides "💬 Otwórz".
struct GroupButtons {
  bool invite = false;  // the user is an admin of the group
  bool leave = false;   // the record names an owner other than the user
};
GroupButtons group_buttons(const Json& group, bool user_is_admin, std::string_view me);

}  // namespace zorvex::social_views
