#pragma once

#include <string_view>

namespace zorvex {

// Shown when a game's id cannot name its own archive and install folder.
inline constexpr std::string_view INVALID_GAME_ID_TEXT = "Nieprawidłowy identyfikator gry";

// True when `id` can be used as one file-name component: a path built from it stays inside the
// folder it is joined to. Empty, ".", "..", separators, a drive colon and NUL are refused.
bool is_plain_file_name(std::string_view id);

}  // namespace zorvex
