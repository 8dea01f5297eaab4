/*
 * Checks a field of 200 stars and the widget that animates and paints it. The tests call
 * animate_frame() with times of their own instead of waiting for a timer, so each frame is chosen
 * exactly. Comparing the stars before and after a call shows whether they moved, which is how
 * pausing, resuming and destroying are verified. The last test looks for the stars in the pixels
 * of a grabbed image.
 */
#include "ui/chrome/star_background.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QPointer>

#include <cmath>

#include <gtest/gtest.h>

namespace zorvex::ui {
namespace {

// Holds the drift and intensity that a frame is expected to change. The comparison of doubles is
// exact on purpose: a frozen star must keep the very same values.
struct Snapshot {
  std::vector<double> dx, dy;
  std::vector<int> intensity;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const StarBackground& background) {
  Snapshot shot;
  for (const Star& star : background.field().stars()) {
    shot.dx.push_back(star.dx);
    shot.dy.push_back(star.dy);
    shot.intensity.push_back(star.intensity);
  }
  return shot;
}

TEST(StarField, ScattersTwoHundredStarsOverTheField) {
  const StarField field(7);
  ASSERT_EQ(field.stars().size(), 200u);
  for (const Star& star : field.stars()) {
    EXPECT_TRUE(star.x >= 0 && star.x <= 1920 && star.y >= 0 && star.y <= 1080);
    EXPECT_TRUE(star.size >= 0.5 && star.size <= 2.5);
    EXPECT_TRUE(star.brightness >= 0.3 && star.brightness <= 1.0);
    EXPECT_TRUE(star.twinkle_speed >= 0.5 && star.twinkle_speed <= 3.0);
    EXPECT_TRUE(star.twinkle_offset >= 0.0 && star.twinkle_offset <= 6.28);
    EXPECT_EQ(star.base_alpha, star.brightness);
  }
}

// Red and green equal the intensity and blue is 30 higher, capped at 255. So 100 gives 100, 100,
// 130 (#646482), while 230 would give 260 and stops at 255.
TEST(StarField, ColourIsABlueGreyOfTheIntensity) {
  EXPECT_EQ(star_color(15), "#0f0f2d");
  EXPECT_EQ(star_color(100), "#646482");
  EXPECT_EQ(star_color(230), "#e6e6ff");
  EXPECT_EQ(star_color(240), "#f0f0ff");
  EXPECT_EQ(star_color(255), "#ffffff");
}

TEST(StarBackground, IntensityAndDriftStayInBoundsOverManyFrames) {
  StarBackground background(nullptr);
  // Both start at the opposite end, so the first stars replace them.
  int lowest = 255, highest = 0;
  // About 8100 frames; the small uneven step samples the twinkling at many different points.
  for (double t = 0; t < 300; t += 0.037) {
    background.animate_frame(t);
    for (const Star& star : background.field().stars()) {
      lowest = std::min(lowest, star.intensity);
      highest = std::max(highest, star.intensity);
      ASSERT_LE(std::abs(star.dx), 2.0);
      ASSERT_LE(std::abs(star.dy), 2.0);
    }
  }
  EXPECT_GE(lowest, 15);
  EXPECT_LE(highest, 255);
}

TEST(StarBackground, ToggleFreezesTheStarsAndResumes) {
  StarBackground background(nullptr);
  background.animate_frame(10.0);
  const Snapshot before = snapshot(background);

  // toggle() returns the new state: false once paused, true once running again.
  EXPECT_FALSE(background.toggle());
  background.animate_frame(12.5);
  EXPECT_EQ(snapshot(background), before);

  EXPECT_TRUE(background.toggle());
  // The same time as the ignored frame above, so the difference can come only from resuming.
  background.animate_frame(12.5);
  EXPECT_NE(snapshot(background), before);
}

TEST(StarBackground, ResizeKeepsTheStarsInPlace) {
  StarBackground background(nullptr);
  std::vector<std::pair<int, int>> homes;
  for (const Star& star : background.field().stars()) homes.emplace_back(star.x, star.y);
  background.resize(800, 600);
  background.show();
  // Lets the resize reach the widget before the size of its field is read.
  QApplication::processEvents();
  EXPECT_EQ(background.field().width(), 800);
  EXPECT_EQ(background.field().height(), 600);
  // The field shrinks to 800 by 600, yet stars beyond the new edges keep their positions and are
  // not rescaled.
  for (size_t i = 0; i < homes.size(); ++i) {
    EXPECT_EQ(background.field().stars()[i].x, homes[i].first);
    EXPECT_EQ(background.field().stars()[i].y, homes[i].second);
  }
}

TEST(StarBackground, DestroyStopsTheFramesAndTheWidget) {
  QPointer<StarBackground> background = new StarBackground(nullptr);
  background->animate_frame(3.0);
  const Snapshot before = snapshot(*background);
  background->destroy();
  EXPECT_FALSE(background->running());
  // After destroy() the object exists until its deferred deletion is delivered, so this call is
  // still valid and must change nothing.
  background->animate_frame(4.0);
  EXPECT_EQ(snapshot(*background), before);
  // No event loop runs here, so the deferred deletion is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(background.isNull());
}

TEST(StarBackground, PaintsStarsOnItsDarkCanvas) {
  StarBackground background(nullptr);
  background.resize(1930, 1090);  // stars stand on the field's far edges too
  background.animate_frame(1.0);
  const QImage image = background.grab().toImage();
  image.save(testing::picture_file("star_background.png"));
  EXPECT_EQ(image.pixelColor(0, 0).name(), "#0a0a1a");
  // Every star of a pixel or more brightens the canvas somewhere within a pixel of its oval
  // (smaller ones may fall between pixel centres and blend below one step of blue; a star at
  // the left or top edge may drift off the canvas, and one with less than a pixel of its oval
  // left on it may brighten its edge by less than a step).
  int lit = 0;
  int visible = 0;
  for (const Star& star : background.field().stars()) {
    // True when less than a pixel remains on the canvas. A star at x = 0 with size 2 that drifted
    // by -1.5 ends at 0.5 and is skipped.
    const bool off_canvas = star.x + star.dx + star.size < 1 || star.y + star.dy + star.size < 1;
    if (star.size < 1.0 || off_canvas) continue;
    ++visible;
    // The search covers six columns and six rows from one pixel before the star. A star of the
    // largest size, 2.5, starting at 10.9 ends at 13.4, within columns 9 to 14.
    const int left = static_cast<int>(std::floor(star.x + star.dx)) - 1;
    const int top = static_cast<int>(std::floor(star.y + star.dy)) - 1;
    int brightest = 0;
    for (int x = std::max(0, left); x <= left + 4; ++x)
      for (int y = std::max(0, top); y <= top + 4; ++y)
        brightest = std::max(brightest, image.pixelColor(x, y).blue());
    // 0x1a is the blue of the bare canvas, so anything above it comes from a star.
    if (brightest > 0x1a) ++lit;
  }
  // Keeps the next check meaningful: it would also hold if nearly all stars had been skipped.
  EXPECT_GT(visible, 100);
  EXPECT_EQ(lit, visible);
}

}  // namespace
}  // namespace zorvex::ui
