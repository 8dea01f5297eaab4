#pragma once

#include <string>
#include <string_view>

namespace zorvex {

// Lower case of UTF-8 text for comparisons: ASCII, Latin-1, Latin Extended-A (Polish letters),
// basic Greek and Cyrillic. Other characters stay as they are.
std::string utf8_lower(std::string_view text);

// Strips blanks (space, tab, CR, LF, FF, VT) from both ends.
std::string_view trim(std::string_view text);

// Number of code points (what the user sees as the length of a typed text).
std::size_t utf8_length(std::string_view text);

// The first `count` code points of UTF-8 text (all of it when shorter); never splits a letter.
std::string utf8_prefix(std::string_view text, std::size_t count);

// The code points of UTF-8 text; a malformed byte stands for itself (its Latin-1 character).
std::u32string utf8_code_points(std::string_view text);

// The text without the controls that reorder what follows them on screen (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069): a server's name with U+202E would otherwise show
// "evil.exe" as "exe.live".
std::string without_bidi_controls(std::string_view text);

}  // namespace zorvex
