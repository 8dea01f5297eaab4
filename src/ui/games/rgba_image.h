#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvex::ui {

// A picture as straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom with no
// padding between them.
struct RgbaImage {
  static constexpr int CHANNELS = 4;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbaImage() = default;
  RgbaImage(int width, int height)
      : width(width),
        height(height),
        pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * CHANNELS) {}

  bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace zorvex::ui
