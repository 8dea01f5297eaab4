/*
 * Stateless helpers that turn stored descriptions, tags, minutes and times into display text; the
 * playtime variants differ only in when they leave out a part.
 */
#include "ui/games/details_text.h"

#include "core/text.h"
#include "core/time_text.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace zorvex::ui {

std::string truncate_text(std::string_view text, std::size_t max_length) {
  if (utf8_length(text) <= max_length) return std::string(text);
  std::string piece = utf8_prefix(text, max_length);
  // With a limit of 8, "Hello big world" is first cut to "Hello bi" and then to "Hello...". The
  // dots come on top of the limit.
  if (const std::size_t space = piece.rfind(' '); space != std::string::npos)
    piece.resize(space);
  return piece + "...";
}

std::optional<std::string> tag_from_input(std::string_view input) {
  const std::string_view trimmed = trim(input);
  if (trimmed.empty()) return std::nullopt;
  return utf8_lower(trimmed);
}

std::string hours_and_minutes(std::int64_t minutes) {
  return fmt::format("{}h {}m", minutes / 60, minutes % 60);
}

std::string hours_then_minutes(std::int64_t minutes) {
  const std::int64_t rest = minutes % 60;
  return rest > 0 ? hours_and_minutes(minutes) : fmt::format("{}h", minutes / 60);
}

std::string recent_playtime_text(std::int64_t minutes) {
  return minutes >= 60 ? hours_and_minutes(minutes) : fmt::format("{}m", minutes);
}

std::string last_played_text(const std::optional<std::string>& last_played) {
  if (!last_played || last_played->empty()) return "Brak danych";
  const std::optional<SystemTime> time = parse_iso_local(*last_played);
  // Sixteen characters are just enough for a date and time to the minute, as in "2024-03-05
  // 14:07".
  if (!time) return "Ostatnio: " + utf8_prefix(*last_played, 16);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(*time);
  std::tm local{};
  // Fills the local struct instead of the buffer that localtime shares between callers.
  localtime_r(&seconds, &local);
  return fmt::format("Ostatnio: {:%d.%m.%Y %H:%M}", local);
}

}  // namespace zorvex::ui
