#include "ui/games/lanczos_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvex::ui {
namespace {

constexpr double LOBES = 3.0;
// ImageMagick nudges every sample position by this much, which decides ties at window edges.
constexpr double EPSILON = 1.0e-12;
constexpr float CHANNEL_MAX = 255.0f;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double pi_x = std::numbers::pi * x;
  return std::sin(pi_x) / pi_x;
}

double lanczos(double x) {
  x = std::fabs(x);
  return x < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0;
}

// The source samples that make one target sample, and their normalised weights.
struct Contribution {
  int start = 0;
  std::vector<float> weights;
};

// When shrinking, the filter is stretched by the shrink factor so that every source sample
// counts; the window is placed as ImageMagick places it, so the two agree sample by sample.
std::vector<Contribution> contributions(int source, int target) {
  const double factor = static_cast<double>(target) / source;
  const double stretch = std::max(1.0 / factor + EPSILON, 1.0);
  const double support = stretch * LOBES;
  std::vector<Contribution> result(static_cast<std::size_t>(target));
  for (int i = 0; i < target; ++i) {
    const double centre = (i + 0.5) / factor + EPSILON;
    const int start = static_cast<int>(std::max(centre - support + 0.5, 0.0));
    const int stop =
        static_cast<int>(std::min(centre + support + 0.5, static_cast<double>(source)));
    std::vector<double> weights;
    double density = 0.0;
    for (int n = start; n < stop; ++n) {
      weights.push_back(lanczos((n - centre + 0.5) / stretch));
      density += weights.back();
    }
    if (density != 0.0)
      for (double& weight : weights) weight /= density;
    result[static_cast<std::size_t>(i)] = {start,
                                           std::vector<float>(weights.begin(), weights.end())};
  }
  return result;
}

// Channel values 0 to 255 kept in floating point between the two passes.
struct FloatImage {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  FloatImage(int width, int height)
      : width(width),
        height(height),
        values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
               RgbaImage::CHANNELS) {}
};

// One pass along rows (horizontal) or columns. Colour is weighted by alpha, so fully transparent
// pixels lend no colour to their neighbours; like ImageMagick, each pass is clamped to the
// channel range, which trims the filter's overshoot at hard edges.
FloatImage filter_axis(const FloatImage& in, int target, bool horizontal) {
  const int source = horizontal ? in.width : in.height;
  const int lines = horizontal ? in.height : in.width;
  FloatImage out(horizontal ? target : in.width, horizontal ? in.height : target);
  const std::size_t pixel = RgbaImage::CHANNELS;
  const std::size_t in_along = horizontal ? pixel : in.width * pixel;
  const std::size_t in_across = horizontal ? in.width * pixel : pixel;
  const std::size_t out_along = horizontal ? pixel : out.width * pixel;
  const std::size_t out_across = horizontal ? out.width * pixel : pixel;

  const auto plan = contributions(source, target);
  for (int i = 0; i < target; ++i) {
    const Contribution& c = plan[static_cast<std::size_t>(i)];
    for (int line = 0; line < lines; ++line) {
      const float* p = in.values.data() + line * in_across + c.start * in_along;
      float sum[3] = {0, 0, 0};
      float alpha_sum = 0;
      float gamma = 0;
      for (const float weight : c.weights) {
        const float alpha = weight * p[3] / CHANNEL_MAX;
        for (int k = 0; k < 3; ++k) sum[k] += alpha * p[k];
        gamma += alpha;
        alpha_sum += weight * p[3];
        p += in_along;
      }
      const float reciprocal = std::fabs(gamma) > 1e-6f ? 1.0f / gamma : 0.0f;
      float* q = out.values.data() + line * out_across + i * out_along;
      for (int k = 0; k < 3; ++k) q[k] = std::clamp(sum[k] * reciprocal, 0.0f, CHANNEL_MAX);
      q[3] = std::clamp(alpha_sum, 0.0f, CHANNEL_MAX);
    }
  }
  return out;
}

}  // namespace

RgbaImage lanczos_resize(const RgbaImage& source, int width, int height) {
  if (source.empty() || width <= 0 || height <= 0) return {};
  FloatImage in(source.width, source.height);
  std::copy(source.pixels.begin(), source.pixels.end(), in.values.begin());

  // ImageMagick runs the pass with the larger scale factor first; the order shows in the
  // clamping between the passes.
  const double x_factor = static_cast<double>(width) / source.width;
  const double y_factor = static_cast<double>(height) / source.height;
  const FloatImage out = x_factor > y_factor
                             ? filter_axis(filter_axis(in, width, true), height, false)
                             : filter_axis(filter_axis(in, height, false), width, true);

  RgbaImage result(width, height);
  std::transform(out.values.begin(), out.values.end(), result.pixels.begin(),
                 [](float v) { return static_cast<std::uint8_t>(std::lround(v)); });
  return result;
}

}  // namespace zorvex::ui
