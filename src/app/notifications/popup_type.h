#pragma once

#include <string_view>

namespace zorvex {

// The toast type of a notification pop-up, read from its title: the first of the words
// "błąd", "error", "sukces", "success", "gra", "game", "znajomy", "friend", "aktualizacja",
// "update" that the lower-cased title contains gives error, success, game, friend or update;
// a title with none of them gives "info".
std::string_view popup_toast_type(std::string_view title);

}  // namespace zorvex
