#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the game details window, the recent-games strip and the statistics write a game's texts.
namespace zorvex::ui {

inline constexpr std::size_t DESCRIPTION_MAX_LENGTH = 500;

// A text of at most `max_length` characters whole; a longer one cut to that many, then before
// the last space in that piece (when it has one), with "..." appended.
std::string truncate_text(std::string_view text, std::size_t max_length = DESCRIPTION_MAX_LENGTH);

// A typed tag as it is stored: trimmed and lower-cased (Polish letters too); nothing when blank.
std::optional<std::string> tag_from_input(std::string_view input);

// "{hours}h {minutes}m", always both: 45 minutes read "0h 45m".
std::string hours_and_minutes(std::int64_t minutes);
// "{hours}h", and " {minutes}m" only when there are minutes left over: 120 read "2h".
std::string hours_then_minutes(std::int64_t minutes);
// "{hours}h {minutes}m" from one full hour on, else "{minutes}m": 135 read "2h 15m", 45 "45m".
std::string recent_playtime_text(std::int64_t minutes);
// "Ostatnio: 05.03.2024 14:07" for a stored ISO time; the first 16 characters of a text that is
// not one; "Brak danych" without a value.
std::string last_played_text(const std::optional<std::string>& last_played);

}  // namespace zorvex::ui
