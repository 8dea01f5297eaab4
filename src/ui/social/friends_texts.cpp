/*
 * Turns JSON records of friends, invitations and groups into the strings and flags that the cards
 * and labels show. The functions keep no state, so a result depends on the arguments alone. Record
 * fields are mostly read through text_or and id_text, which answer a missing or wrongly typed
 * field with a fallback instead of an exception. Time stamps go through a strict reader: digits
 * takes fixed-width numbers, valid_rest checks the tail, and a text that fails either is shown
 * unchanged.
 */
#include "ui/social/friends_texts.h"

#include "core/text.h"

#include <fmt/format.h>

#include <cctype>

namespace zorvex::social_views {
namespace {

// Digits at text[pos, pos + count), or nothing.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    // The cast is needed because isdigit is undefined for negative values, which the bytes of
    // non-ASCII text are where char is signed.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table; invite_date_text tests that range before it
// calls.
int days_in(int year, int month) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : DAYS[month - 1];
}

// What may follow the minutes of an ISO 8601 time: seconds with a fraction, then "Z" or an
// offset, or nothing.
bool valid_rest(std::string_view rest) {
  // For ":30.125+02:00" pos is 3 after the seconds and 7 after the fraction; the offset's hours
  // are read at 8, its minutes at 11, and 11 + 2 equals the length, 13.
  std::size_t pos = 0;
  if (pos < rest.size() && rest[pos] == ':') {
    const auto seconds = digits(rest, pos + 1, 2);
    if (!seconds || *seconds > 59) return false;
    pos += 3;
    if (pos < rest.size() && rest[pos] == '.') {
      const std::size_t start = ++pos;
      while (pos < rest.size() && std::isdigit(static_cast<unsigned char>(rest[pos]))) ++pos;
      if (pos == start) return false;
    }
  }
  if (pos == rest.size()) return true;
  if (rest[pos] == 'Z') return pos + 1 == rest.size();
  if (rest[pos] != '+' && rest[pos] != '-') return false;
  const auto hours = digits(rest, pos + 1, 2);
  if (!hours || *hours > 23) return false;
  std::size_t minutes_at = pos + 3;
  // The colon is optional, so "+0200" passes like "+02:00", while "+02" fails for want of minutes.
  if (minutes_at < rest.size() && rest[minutes_at] == ':') ++minutes_at;
  const auto minutes = digits(rest, minutes_at, 2);
  return minutes && *minutes <= 59 && minutes_at + 2 == rest.size();
}

}  // namespace

std::string text_or(const Json& record, std::string_view key, std::string_view fallback) {
  if (record.is_object()) {
    const auto found = record.find(key);
    if (found != record.end() && found->is_string() && !found->get<std::string>().empty())
      return without_bidi_controls(found->get<std::string>());
  }
  return std::string(fallback);
}

// Unlike text_or, this hands a string back unaltered, so the id can be sent on exactly as it came.
std::string id_text(const Json& record, std::string_view key) {
  if (!record.is_object()) return {};
  const auto found = record.find(key);
  if (found == record.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return found->dump();
  return {};
}

std::vector<Json> filter_friends(const std::vector<Json>& friends, std::string_view query) {
  const std::string wanted = utf8_lower(trim(query));
  if (wanted.empty()) return friends;
  std::vector<Json> kept;
  // A record without a username reads as "" and cannot contain the non-empty query, so it drops
  // out.
  for (const Json& record : friends)
    if (utf8_lower(text_or(record, "username", "")).find(wanted) != std::string::npos)
      kept.push_back(record);
  return kept;
}

std::string friend_counter_text(std::size_t shown, std::size_t total, std::string_view query) {
  if (query.empty()) return fmt::format("({} znajomych)", total);
  return fmt::format("({}/{} znalezionych)", shown, total);
}

bool friend_online(const Json& record) { return text_or(record, "status", "") == "online"; }

SeenLine friend_seen_line(const Json& record) {
  const std::string last_seen = text_or(record, "lastSeen", "");
  if (!last_seen.empty()) return {"Ostatnio: " + last_seen.substr(0, 10), false};
  const bool online = friend_online(record);
  return {online ? "● Online" : "● Offline", online};
}

std::string invite_date_text(std::string_view timestamp) {
  // YYYY-MM-DD, then "T" or a space and HH:MM.
  const auto year = digits(timestamp, 0, 4);
  const auto month = digits(timestamp, 5, 2);
  const auto day = digits(timestamp, 8, 2);
  const auto hour = digits(timestamp, 11, 2);
  const auto minute = digits(timestamp, 14, 2);
  const bool shaped = timestamp.size() >= 16 && timestamp[4] == '-' && timestamp[7] == '-' &&
                      (timestamp[10] == 'T' || timestamp[10] == ' ') && timestamp[13] == ':';
  // The order of the tests matters: the numbers are dereferenced after they are known to exist,
  // days_in gets a month already within its table, and substr(16) runs once `shaped` has proved at
  // least 16 characters.
  if (!shaped || !year || !month || !day || !hour || !minute || *month < 1 || *month > 12 ||
      *day < 1 || *day > days_in(*year, *month) || *hour > 23 || *minute > 59 ||
      !valid_rest(timestamp.substr(16)))
    return std::string(timestamp);
  // "2024-02-29T08:05:00Z" becomes "29.02.2024 08:05"; the same day in 2023 fails the days_in test
  // and comes back as written.
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", *day, *month, *year, *hour, *minute);
}

std::optional<std::string> add_friend_refusal(std::string_view name,
                                              const std::optional<std::string>& me) {
  if (name.empty()) return "Wpisz nazwę użytkownika";
  if (me && utf8_lower(name) == utf8_lower(*me)) return "Nie możesz dodać samego siebie!";
  return std::nullopt;
}

std::string add_friend_error_text(const Json& answer) {
  if (answer.is_object()) {
    const auto found = answer.find("error");
    if (found == answer.end()) return "Błąd";
    return found->is_string() ? without_bidi_controls(found->get<std::string>()) : found->dump();
  }
  return answer.is_string() ? without_bidi_controls(answer.get<std::string>()) : answer.dump();
}

GroupButtons group_buttons(const Json& group, bool user_is_admin, std::string_view me) {
  // The empty fallback is needed: with the default "Unknown", a group without an owner would seem
  // to belong to someone else and get a leave button.
  const std::string owner = text_or(group, "owner", "");
  return {.invite = user_is_admin, .leave = !owner.empty() && owner != me};
}

}  // namespace zorvex::social_views
