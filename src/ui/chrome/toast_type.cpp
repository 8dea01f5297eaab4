/*
 * Finds a toast's look by name in a fixed compile-time table, so the reference handed back stays
 * valid for the whole run.
 */
#include "ui/chrome/toast_type.h"

#include <algorithm>
#include <array>

namespace zorvex::ui {
namespace {

constexpr std::array<ToastType, 7> TOAST_TYPES = {{
    {"success", 5000, "#00c853", "✅", "Sukces!"},
    {"error", 8000, "#ff1744", "❌", "Błąd"},
    {"info", 6000, "#2979ff", "ℹ️", "Informacja"},
    {"warning", 7000, "#ff9100", "⚠️", "Ostrzeżenie"},
    {"game", 6000, "#7c4dff", "🎮", "Gra"},
    {"friend", 5000, "#00bcd4", "👥", "Znajomy"},
    {"update", 8000, "#ffd600", "🔄", "Aktualizacja"},
}};

// Same colour, icon and title as "info", but shown for 5000 ms instead of 6000.
constexpr ToastType OTHER_TYPE = {"", 5000, "#2979ff", "ℹ️", "Informacja"};

}  // namespace

const ToastType& toast_type(std::string_view name) {
  // The match is exact: "Info" with a capital falls through to OTHER_TYPE.
  const auto it = std::find_if(TOAST_TYPES.begin(), TOAST_TYPES.end(),
                               [name](const ToastType& type) { return type.name == name; });
  return it == TOAST_TYPES.end() ? OTHER_TYPE : *it;
}

}  // namespace zorvex::ui
