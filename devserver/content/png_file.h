#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zorvex::devserver {

// An 8-bit RGB picture, row by row, three bytes per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}
  void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

// Writes `image` as a PNG file (zlib-compressed, no filters). Throws std::runtime_error.
void write_png(const std::filesystem::path& file, const RgbImage& image);

}  // namespace zorvex::devserver
