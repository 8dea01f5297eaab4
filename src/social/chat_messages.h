#pragma once

#include "core/time_text.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the chat views make of message records: their ids, their order and their time stamps.
namespace zorvex::chat {

using Json = nlohmann::ordered_json;

// A record's field as text: a string as it is, a missing or null field empty, anything else its
// JSON text.
std::string field_text(const Json& record, std::string_view key);

// "{sender}_{hash of content}_{timestamp}": two records with the same sender, content and
// time stamp are one message of a direct conversation.
std::string direct_message_id(const Json& record);
// A group message's sender: "Unknown" when the record names none.
std::string group_sender(const Json& record);
// "{sender}_{content}_{timestamp}" with that sender: one message of a group.
std::string group_message_id(const Json& record);

// The instant a record's `timestamp` names (by its zone, or as local time without one).
std::optional<SystemTime> message_instant(const Json& record);
// True when `a` comes before `b`: by instant; time stamps that cannot be read come first, in
// text order among themselves.
bool earlier(const Json& a, const Json& b);
// Oldest first, stable.
void sort_by_time(std::vector<Json>& records);

// "dd.mm.YYYY HH:MM": a time with a zone in local time, one without as written; "Brak daty"
// for an empty one; text that is no date-time as its first 16 characters.
std::string display_timestamp(std::string_view timestamp);

}  // namespace zorvex::chat
