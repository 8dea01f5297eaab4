/*
 * Compares lanczos_resize with ImageMagick: one generated picture is saved as PNG, scaled by the
 * convert program and by the code under test, and the two results are compared channel by channel.
 * The comparison reads the scaled pixels as rows of four bytes per pixel without padding. It needs
 * convert on the machine and fails, rather than skips, when the command does not succeed.
 */
#include "ui/games/lanczos_resampler.h"
#include "ui/games/qimage_conversion.h"

#include "support/temp_dir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <array>
#include <cstdlib>

namespace zorvex::ui {
namespace {

// Gradients, a fine checkerboard and a disc with hard edges: aliasing and ringing both show.
QImage test_picture(int width, int height, bool translucent) {
  QImage picture(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int red = x * 255 / width;
      int green = y * 255 / height;
      const int blue = (x / 8 + y / 8) % 2 ? 230 : 20;
      const int dx = x - width / 2, dy = y - height / 2;
      // A disc around the centre with a radius of a quarter of the height, since height * height /
      // 16 is that radius squared.
      if (dx * dx + dy * dy < height * height / 16) {
        red = 255 - red;
        green = 40;
      }
      // Alpha rises from 80 at the left edge to 254 at the right for a width of 300, so no pixel
      // is fully transparent or fully opaque.
      const int alpha = translucent ? 80 + x * 175 / width : 255;
      picture.setPixel(x, y, qRgba(red, green, blue, alpha));
    }
  return picture;
}

TEST(LanczosResampler, MatchesImageMagick) {
  struct Case {
    int width;
    int height;
    bool translucent;
  };
  // The first two are shrunk and 160 by 90 is enlarged. 300 by 640 is enlarged across and shrunk
  // down at once.
  const Case cases[] = {
      {1000, 700, false}, {1920, 1080, false}, {160, 90, false}, {300, 640, true}};
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}x{}{}", c.width, c.height, c.translucent ? " translucent" : ""));
    const QImage source = test_picture(c.width, c.height, c.translucent);
    const auto source_file = dir / "source.png";
    const auto reference_file = dir / "reference.png";
    ASSERT_TRUE(source.save(QString::fromStdString(source_file.string())));
    // The exclamation mark makes convert ignore the proportions and hit 400 by 250 exactly; PNG32
    // writes an alpha channel even for an opaque picture.
    const std::string command =
        fmt::format("convert '{}' -filter Lanczos -resize 400x250! 'PNG32:{}'",
                    source_file.string(), reference_file.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << "ImageMagick's convert is needed: " << command;
    const QImage reference = QImage(QString::fromStdString(reference_file.string()))
                                 .convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(reference.size(), QSize(400, 250));

    const RgbaImage scaled = lanczos_resize(rgba_of(source), 400, 250);
    ASSERT_EQ(scaled.width, 400);
    ASSERT_EQ(scaled.height, 250);
    std::array<double, 4> difference{};
    for (int y = 0; y < 250; ++y)
      for (int x = 0; x < 400; ++x)
        for (int k = 0; k < 4; ++k)
          difference[k] += std::abs(scaled.pixels[(y * 400 + x) * 4 + k] -
                                    reference.constScanLine(y)[x * 4 + k]);
    // The mean difference over the 100000 pixels has to stay below 2 of 255 steps. Equality would
    // be too strict, as the two may round differently.
    for (int k = 0; k < 4; ++k) EXPECT_LT(difference[k] / (400 * 250), 2.0) << "channel " << k;
  }
}

TEST(LanczosResampler, EmptySourceOrTargetGivesEmptyPicture) {
  EXPECT_TRUE(lanczos_resize(RgbaImage(), 400, 250).empty());
  EXPECT_TRUE(lanczos_resize(RgbaImage(4, 4), 0, 250).empty());
  // One pixel is the smallest source that is not empty, and it must still fill the whole target: 3
  // * 2 * 4 = 24 bytes.
  const RgbaImage one_pixel = lanczos_resize(RgbaImage(1, 1), 3, 2);
  EXPECT_EQ(one_pixel.pixels.size(), 3u * 2u * 4u);
}

}  // namespace
}  // namespace zorvex::ui
