/*
 * Paints small synthetic landscapes pixel by pixel, from back to front. paint_screenshot seeds one
 * generator, covers the picture with sky, and then lays ridges, a disc or buildings over it
 * according to the scene. The painters share that generator by reference, so the order and number
 * of draws is part of the result: an extra draw in one changes whatever is painted randomly after
 * it.
 */
#include "content/screenshot_painter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zorvex::devserver {
namespace {

struct Rgb {
  double r, g, b;
};

Rgb unpack(std::uint32_t color) {
  // For example 0x7c4dff gives 124, 77, 255.
  return {static_cast<double>((color >> 16) & 0xff), static_cast<double>((color >> 8) & 0xff),
          static_cast<double>(color & 0xff)};
}

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void put(RgbImage& image, int x, int y, Rgb c) {
  // Clamped before the cast, because converting a double that does not fit into uint8_t is
  // undefined. Fractions are cut off, not rounded.
  image.set(x, y, static_cast<std::uint8_t>(std::clamp(c.r, 0.0, 255.0)),
            static_cast<std::uint8_t>(std::clamp(c.g, 0.0, 255.0)),
            static_cast<std::uint8_t>(std::clamp(c.b, 0.0, 255.0)));
}

// A small deterministic generator (splitmix64), so pictures do not change between runs.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
  // is at least 0 and below 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

void paint_sky(RgbImage& image, Rgb tint, Random& random) {
  const Rgb top{8, 10, 28};
  for (int y = 0; y < image.height; ++y) {
    // The tint's share grows from 0 in the top row towards 0.9 at the bottom; in row 180 of 360 it
    // is 0.45.
    const Rgb row = mix(top, tint, 0.9 * y / image.height);
    for (int x = 0; x < image.width; ++x) put(image, x, y, row);
  }
  for (int i = 0; i < 160; ++i) {
    const int x = static_cast<int>(random.unit() * image.width);
    // Stars stay in the upper 55 percent of the picture. Two may fall on the same pixel, where the
    // later one wins.
    const int y = static_cast<int>(random.unit() * image.height * 0.55);
    const double glow = 150 + random.unit() * 105;
    put(image, x, y, {glow, glow, glow});
  }
}

void paint_disc(RgbImage& image, double cx, double cy, double radius, Rgb color) {
  for (int y = static_cast<int>(cy - radius); y <= cy + radius; ++y)
    for (int x = static_cast<int>(cx - radius); x <= cx + radius; ++x) {
      // Distance as a fraction of the radius: 0 at the centre, where the colour is lightened by 35
      // percent, and 1 at the rim, where it is unchanged. Corners of the bounding square exceed 1
      // and are skipped.
      const double d = std::hypot(x - cx, y - cy) / radius;
      if (d <= 1.0) put(image, x, y, mix(color, {255, 255, 255}, 0.35 * (1.0 - d)));
    }
}

// A ridge line of summed waves; everything below it takes `color`, darker towards the bottom.
void paint_ridge(RgbImage& image, double base, double height, Rgb color, Random& random) {
  const double f1 = 0.004 + random.unit() * 0.01, f2 = 0.02 + random.unit() * 0.03;
  const double p1 = random.unit() * 6.28, p2 = random.unit() * 6.28;
  // The shade depends on the row alone, so it is worked out once per row instead of once per
  // pixel.
  std::vector<Rgb> shade(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    shade[static_cast<std::size_t>(y)] = mix(color, {0, 0, 0}, 0.4 * y / image.height);
  for (int x = 0; x < image.width; ++x) {
    // The wave sum lies between -0.6 and 1, so the line stays between base - height and base + 0.6
    // * height. With base 234 and height 90 that is rows 144 to 288.
    const double ridge =
        base - height * (0.6 * std::sin(x * f1 + p1) + 0.4 * std::fabs(std::sin(x * f2 + p2)));
    for (int y = std::max(0, static_cast<int>(ridge)); y < image.height; ++y)
      put(image, x, y, shade[static_cast<std::size_t>(y)]);
  }
}

void paint_skyline(RgbImage& image, Rgb tint, Random& random) {
  int x = 0;
  while (x < image.width) {
    const int w = 30 + static_cast<int>(random.unit() * 50);
    const int top = static_cast<int>(image.height * (0.35 + random.unit() * 0.4));
    for (int yy = top; yy < image.height; ++yy)
      for (int xx = x; xx < x + w - 4; ++xx) {
        // Window cells are columns 4 to 7 of every 8 and rows 7 to 11 of every 12. A random number
        // is drawn only inside them, and per pixel, so about half of a cell's pixels light up.
        const bool window = (xx - x) % 8 > 3 && (yy - top) % 12 > 6 && random.unit() < 0.5;
        put(image, xx, yy, window ? mix(tint, {255, 240, 160}, 0.7) : Rgb{16, 16, 24});
      }
    x += w;
  }
}

}  // namespace

std::uint32_t parse_hex_color(const std::string& text, std::uint32_t fallback) {
  // The length is checked first, so the loop below sees exactly six characters; one that is not a
  // hex digit discards the value built so far.
  if (text.size() != 7 || text[0] != '#') return fallback;
  std::uint32_t value = 0;
  for (char c : text.substr(1)) {
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
    else return fallback;
  }
  return value;
}

RgbImage paint_screenshot(std::uint32_t tint_color, std::uint64_t seed, int scene) {
  RgbImage image(SCREENSHOT_WIDTH, SCREENSHOT_HEIGHT);
  // Multiplying by 31 gives scenes 0 to 30 of neighbouring seeds different starting states. Scenes
  // 0 and 3 share a composition but differ in their random details.
  Random random{seed * 31 + static_cast<std::uint64_t>(scene)};
  const Rgb tint = unpack(tint_color);
  paint_sky(image, tint, random);
  switch (scene % 3) {
    case 0:
      // The far ridge goes first, since the nearer and darker one must cover its lower part.
      paint_ridge(image, image.height * 0.65, 90, mix(tint, {20, 20, 30}, 0.6), random);
      paint_ridge(image, image.height * 0.85, 40, mix(tint, {5, 5, 10}, 0.85), random);
      break;
    case 1:
      paint_disc(image, image.width * 0.7, image.height * 0.45, 90, mix(tint, {200, 120, 60}, 0.3));
      paint_ridge(image, image.height * 0.8, 30, mix(tint, {10, 10, 10}, 0.8), random);
      break;
    default:
      paint_disc(image, image.width * 0.2, image.height * 0.2, 30, {235, 235, 210});
      paint_skyline(image, tint, random);
      break;
  }
  return image;
}

}  // namespace zorvex::devserver
