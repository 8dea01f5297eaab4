#include "app/notifications/popup_type.h"

#include "core/text.h"

#include <array>
#include <utility>

namespace zorvex {

std::string popup_toast_type(std::string_view title) {
  // In this order: a title holding two of them takes the first ("Błąd aktualizacji" is an error).
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> WORDS{{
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
  const std::string lowered = utf8_lower(title);
  for (const auto& [word, type] : WORDS)
    if (lowered.find(word) != std::string::npos) return std::string(type);
  return "info";
}

}  // namespace zorvex
