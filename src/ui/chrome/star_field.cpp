/*
 * Scatters stars at random and computes their look for a given time. The constructor fixes
 * position, size and rhythm from the seed; animate() derives drift and intensity from these and t
 * alone, so nothing adds up from frame to frame and skipped frames do no harm.
 */
#include "ui/chrome/star_field.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace zorvex::ui {
namespace {

// Truncates: an alpha of 0.5 gives 127.
int intensity_of(double alpha) { return static_cast<int>(alpha * 255); }

}  // namespace

StarRgb star_rgb(int intensity) { return {intensity, intensity, std::min(255, intensity + 30)}; }

std::string star_color(int intensity) {
  const StarRgb rgb = star_rgb(intensity);
  return fmt::format("#{:02x}{:02x}{:02x}", rgb.red, rgb.green, rgb.blue);
}

StarField::StarField(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  // Both bounds are inclusive, and the extent is the initial one, as resize() can only come later.
  std::uniform_int_distribution<int> across(0, width_);
  std::uniform_int_distribution<int> down(0, height_);
  stars_.reserve(STAR_COUNT);
  for (int i = 0; i < STAR_COUNT; ++i) {
    Star star{};
    star.x = across(random);
    star.y = down(random);
    star.size = uniform(0.5, 2.5);
    star.brightness = uniform(0.3, 1.0);
    star.twinkle_speed = uniform(0.5, 3.0);
    star.twinkle_offset = uniform(0.0, 6.28);
    star.base_alpha = star.brightness;
    star.intensity = intensity_of(star.brightness);
    stars_.push_back(star);
  }
}

void StarField::animate(double t) {
  for (Star& star : stars_) {
    const double twinkle = std::sin(t * star.twinkle_speed + star.twinkle_offset);
    // The factor swings between 0.2 and 1.0, so a star with a base of 0.5 runs from 25 to 127.
    star.intensity = intensity_of(star.base_alpha * (0.6 + 0.4 * twinkle));
    star.dx = 2 * std::sin(0.1 * t + star.twinkle_offset);
    star.dy = 2 * std::cos(0.15 * t + star.twinkle_offset);
  }
}

void StarField::resize(int width, int height) {
  width_ = width;
  height_ = height;
}

}  // namespace zorvex::ui
