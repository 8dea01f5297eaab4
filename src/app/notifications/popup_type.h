#pragma once

#include <string>
#include <string_view>

namespace zorvex {

// The toast type of a notification's pop-up, from the first word of a fixed list that its
// lower-cased title contains ("błąd" → error, "gra" → game, "aktualizacja" → update, ...);
// "info" when none does.
std::string popup_toast_type(std::string_view title);

}  // namespace zorvex
