#pragma once

#include "content/png_file.h"

#include <cstdint>

namespace zorvex::devserver {

inline constexpr int SCREENSHOT_WIDTH = 640;
inline constexpr int SCREENSHOT_HEIGHT = 360;

// A made-up scene in the game's colour: `scene` 0 is mountains under a starry sky, 1 a planet
// rising over hills, 2 a city skyline. The same arguments always give the same picture.
RgbImage paint_screenshot(std::uint32_t tint, std::uint64_t seed, int scene);

// "#rrggbb" as 0xrrggbb; `fallback` for any other text.
std::uint32_t parse_hex_color(const std::string& text, std::uint32_t fallback);

}  // namespace zorvex::devserver
