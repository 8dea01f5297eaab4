/*
 * Runs ScreenshotLoader on send functions that answer from memory, so no network is involved. A
 * load yields pictures keyed by position and a set of failed addresses; one test mixes good,
 * refused and failing addresses in a single list, the other raises the stop flag in the middle of
 * a transfer.
 */
#include "ui/games/screenshot_loader.h"

#include "fake_send.h"

#include <gtest/gtest.h>

#include <memory>

namespace zorvex::ui {
namespace {

TEST(ScreenshotLoader, PicturesFailuresAndRefusals) {
  auto send = std::make_shared<FakeSend>();
  send->answer("https://img/wide.png", 200, png_bytes(1280, 720, Qt::red));
  send->answer("https://img/small.png", 200, png_bytes(40, 30, Qt::blue));
  // A 404 is an answer and not a failure: this address ends up neither among the pictures nor in
  // failed, unlike a lost connection or bytes that are no picture.
  send->answer("https://img/missing.png", 404, "Not Found");
  send->answer("https://img/broken.png", 200, "not a picture");
  send->fail("https://img/down.png");
  const ScreenshotLoader loader([send](const net::Request& r) { return (*send)(r); });
  const std::atomic<bool> stop = false;

  const auto loaded =
      loader.load({"https://img/wide.png", "https://img/missing.png", "https://img/down.png",
                   "https://img/broken.png", "https://img/down.png", "https://img/small.png",
                   "https://img/missing.png"},
                  stop);

  ASSERT_EQ(loaded.pictures.size(), 2u);
  for (const auto& [index, picture] : loaded.pictures) {
    EXPECT_EQ(picture.size(), QSize(400, 250)) << index;
  }
  // The keys are positions in the list given to load, with gaps where no picture came: small.png
  // is the sixth address, so its key is 5.
  EXPECT_EQ(loaded.pictures.at(0).pixelColor(200, 125), QColor(Qt::red));
  EXPECT_EQ(loaded.pictures.at(5).pixelColor(200, 125), QColor(Qt::blue));
  EXPECT_EQ(loaded.failed,
            (std::set<std::string>{"https://img/down.png", "https://img/broken.png"}));

  // A failed address is not asked again; a refused one is.
  const auto requests = send->requests();
  // Seven addresses make six requests: the second down.png is skipped, while missing.png is sent
  // again and comes last.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests.back().url, "https://img/missing.png");
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, net::Method::Get);
    EXPECT_EQ(request.connect_timeout, ScreenshotLoader::REQUEST_TIMEOUT);
    EXPECT_EQ(request.read_timeout, ScreenshotLoader::REQUEST_TIMEOUT);
  }
}

TEST(ScreenshotLoader, StopsWhenAskedAndLetsTheTransferAsk) {
  std::atomic<bool> stop = false;
  int asked = 0;
  const ScreenshotLoader loader([&](const net::Request& request) {
    ++asked;
    // keep_going follows the flag given to load, so a transfer already under way learns of the
    // stop as soon as it is set.
    EXPECT_TRUE(request.keep_going());
    stop = true;
    EXPECT_FALSE(request.keep_going());
    net::Response aborted;
    aborted.transport = net::FailureKind::Aborted;
    return aborted;
  });
  EXPECT_TRUE(loader.load({"https://img/a.png", "https://img/b.png"}, stop).pictures.empty());
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace zorvex::ui
