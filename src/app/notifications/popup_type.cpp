/*
 * Searches the lower-cased title for Polish and English words and returns the type of the first
 * hit.
 */
#include "app/notifications/popup_type.h"

#include "core/text.h"

#include <array>
#include <string>
#include <utility>

namespace zorvex {
namespace {

// The order of the rows decides between several hits: "Błąd: gra" gives error, since "błąd" stands
// before "gra".
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> TYPE_WORDS = {{
    {"błąd", "error"},
    {"error", "error"},
    {"sukces", "success"},
    {"success", "success"},
    {"gra", "game"},
    {"game", "game"},
    {"znajomy", "friend"},
    {"friend", "friend"},
    {"aktualizacja", "update"},
    {"update", "update"},
}};

}  // namespace

// The views returned point to literals, so they outlast `lowered`.
std::string_view popup_toast_type(std::string_view title) {
  const std::string lowered = utf8_lower(title);
  for (const auto& [word, type] : TYPE_WORDS)
    if (lowered.find(word) != std::string::npos) return type;
  return "info";
}

}  // namespace zorvex
