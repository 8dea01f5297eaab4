#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvex::ui {

struct Star {
  int x;  // home position in whole pixels
  int y;
  double size;
  double brightness;
  double twinkle_speed;
  double twinkle_offset;
  double base_alpha;  // equal to brightness
  // The last frame: drift from home and colour intensity (0-255).
  double dx = 0.0;
  double dy = 0.0;
  int intensity;
};

struct StarRgb {
  int red;
  int green;
  int blue;
};

// A slightly blue grey: red and green at the intensity, blue 30 above it (at most 255).
StarRgb star_rgb(int intensity);
std::string star_color(int intensity);  // "#rrggbb", lower-case hex

// The stars of the animated background: scattered once over the field, then twinkling and
// circling within 2 pixels of home. A frame allocates nothing.
class StarField {
 public:
  static constexpr int STAR_COUNT = 200;
  static constexpr int INITIAL_WIDTH = 1920;
  static constexpr int INITIAL_HEIGHT = 1080;

  explicit StarField(std::uint32_t seed);

  // The state of every star at t seconds.
  void animate(double t);

  // The field takes a new extent; the stars stay where they are.
  void resize(int width, int height);

  const std::vector<Star>& stars() const { return stars_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = INITIAL_WIDTH;
  int height_ = INITIAL_HEIGHT;
  std::vector<Star> stars_;
};

}  // namespace zorvex::ui
