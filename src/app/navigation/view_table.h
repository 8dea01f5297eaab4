#pragma once

#include <array>
#include <string_view>

namespace zorvex {

// The views of the main window in navigation order, with the text of their sidebar buttons.
struct ViewEntry {
  std::string_view key;
  std::string_view button_text;
};

inline constexpr std::array<ViewEntry, 5> VIEWS = {{
    {"store", "🏪 SKLEP"},
    {"library", "📚 BIBLIOTEKA"},
    {"friends", "👥 ZNAJOMI"},
    {"notifications", "🔔 POWIADOMIENIA"},
    {"settings", "⚙️ USTAWIENIA"},
}};

}  // namespace zorvex
