#pragma once

#include "ui/kit/color_table.h"

#include <string>
#include <string_view>

// The launcher's palette. Every colour a view sets comes from COLORS, apart from the literal
// "white", "black" and "transparent" and the few colours that belong to one widget alone.
namespace zorvex::ui {

extern const ColorTable COLORS;  // 35 keys, e.g. COLORS["accent"]
extern const ColorTable EMOJI;   // tint of an emoji shown as a label, e.g. EMOJI["🌌"]

// COLORS[key] as the string that the widgets' style options take.
std::string color(std::string_view key);

// Every unit that styles widgets loads the theme first; the line is printed once per process.
void load_theme();

}  // namespace zorvex::ui
