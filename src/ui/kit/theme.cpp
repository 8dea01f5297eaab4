/*
 * Holds the launcher's colours as compile-time tables and prints the load message. The two private
 * arrays supply the entries of COLORS and EMOJI, through which the rest of the program reads them.
 */
#include "ui/kit/theme.h"

#include "core/console.h"

#include <array>
#include <mutex>

namespace zorvex::ui {
namespace {

constexpr std::string_view TEXT = "#e6edf3";

// The size must follow the list: an extra entry fails to compile, while a missing one would leave
// a value-initialised entry at the end.
constexpr std::array<ColorEntry, 35> PALETTE = {{
    {"bg", "#0e1117"},
    {"bg_secondary", "#161b22"},
    {"bg_gradient_start", "#0a0d13"},
    {"bg_gradient_end", "#1a1f2e"},
    {"card", "#1c2128"},
    {"card_hover", "#252b36"},
    {"sidebar", "#0d1117"},
    {"accent", "#1a9fff"},
    {"accent_hover", "#3db4ff"},
    {"accent2", "#7c3aed"},
    {"accent2_hover", "#8b5cf6"},
    {"accent3", "#00b894"},
    {"accent3_hover", "#00d9a6"},
    {"success", "#2ea043"},
    {"success_hover", "#3fb950"},
    {"warning", "#d2991d"},
    {"warning_hover", "#e9b330"},
    {"danger", "#f85149"},
    {"danger_hover", "#ff6b6b"},
    {"info", "#58a6ff"},
    {"info_hover", "#79b8ff"},
    {"text", TEXT},
    {"text_dark", "#0d1117"},
    {"text_secondary", "#8b949e"},
    {"text_muted", "#484f58"},
    {"text_neon", "#1a9fff"},
    {"border", "#30363d"},
    {"border_light", "#444c56"},
    {"border_neon", "#1a9fff"},
    {"highlight", "#1f2937"},
    {"highlight_hover", "#2d3748"},
    {"buffer_low", "#f85149"},
    {"buffer_medium", "#d2991d"},
    {"buffer_good", "#2ea043"},
    {"buffer_optimal", "#1a9fff"},
}};

// The warning sign's key is the symbol followed by U+FE0F, so the bare symbol is a different
// string.
constexpr std::array<ColorEntry, 5> EMOJI_TINTS = {{
    {"🌌", "#7c3aed"},
    {"🎮", "#1a9fff"},
    {"✅", "#2ea043"},
    {"❌", "#f85149"},
    {"⚠️", "#d2991d"},
}};

}  // namespace

// constinit makes the compiler reject a table that needs run-time initialisation, so static
// objects in other units can read the colours whatever order they are built in.
constinit const ColorTable COLORS{PALETTE, TEXT};

std::string color(std::string_view key) { return std::string(COLORS[key]); }
constinit const ColorTable EMOJI{EMOJI_TINTS, TEXT};

void load_theme() {
  static std::once_flag once;
  // Later calls do nothing, and a call that arrives during the first one waits for it to finish.
  std::call_once(once, [] { console::print("✅ ZorvexLauncher package loaded"); });
}

}  // namespace zorvex::ui
