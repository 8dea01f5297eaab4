/*
 * Works out ids, order and display text for chat records held as JSON. Record fields are read
 * through field_text(), which turns missing, null or non-string values into text, so incomplete
 * records give empty parts instead of errors. Sorting rests on earlier(), which compares parsed
 * time stamps. Nothing is kept between calls.
 */
#include "social/chat_messages.h"

#include "core/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

namespace zorvex::chat {
namespace {

constexpr std::size_t SHOWN_UNREADABLE_CHARACTERS = 16;

}  // namespace

std::string field_text(const Json& record, std::string_view key) {
  if (!record.is_object()) return {};
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return {};
  return found->is_string() ? found->get<std::string>() : found->dump();
}

// std::hash is sure to repeat within one run of the program but not across runs, so these ids are
// not fit for storing.
std::string direct_message_id(const Json& record) {
  return fmt::format("{}_{}_{}", field_text(record, "sender"),
                     std::hash<std::string>{}(field_text(record, "content")),
                     field_text(record, "timestamp"));
}

std::string group_sender(const Json& record) {
  // A sender that is present but null gives an empty string, not "Unknown".
  if (!record.is_object() || !record.contains("sender")) return "Unknown";
  return field_text(record, "sender");
}

std::string group_message_id(const Json& record) {
  return fmt::format("{}_{}_{}", group_sender(record), field_text(record, "content"),
                     field_text(record, "timestamp"));
}

std::optional<SystemTime> message_instant(const Json& record) {
  const auto read = read_iso_date_time(field_text(record, "timestamp"));
  return read ? read->instant() : std::nullopt;
}

bool earlier(const Json& a, const Json& b) {
  const auto at_a = message_instant(a);
  const auto at_b = message_instant(b);
  if (at_a && at_b) return *at_a < *at_b;
  // With one readable stamp, `a` comes first exactly when `b` is the readable one; putting
  // unreadable ones first keeps the order consistent, as std::stable_sort requires.
  if (at_a || at_b) return at_b.has_value();
  return field_text(a, "timestamp") < field_text(b, "timestamp");
}

void sort_by_time(std::vector<Json>& records) {
  std::stable_sort(records.begin(), records.end(), earlier);
}

std::string display_timestamp(std::string_view timestamp) {
  if (timestamp.empty()) return "Brak daty";
  const auto read = read_iso_date_time(timestamp);
  if (!read) return utf8_prefix(timestamp, SHOWN_UNREADABLE_CHARACTERS);
  const IsoDateTime shown = read->shown_locally();
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", shown.day, shown.month, shown.year,
                     shown.hour, shown.minute);
}

}  // namespace zorvex::chat
