#include "core/console.h"

#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <thread>

namespace zorvex {
namespace {

using Lines = std::vector<std::string>;

TEST(ConsolePlace, WorkStartedAheadPrintsAtItsPlaceAndLaterLinesWaitForIt) {
  testing::ConsoleCapture console;
  console::line("przed");
  console::Place first;
  console::Place second;
  console::line("po");
  EXPECT_EQ(console.lines(), (Lines{"przed"}));

  // The second place's work ends first: its lines wait for the first place.
  std::thread([&] { second.fill([] { console::line("drugie"); }); }).join();
  EXPECT_EQ(console.lines(), (Lines{"przed"}));
  std::thread([&] {
    first.fill([&] {
      console::line("pierwsze 1");
      // The front place prints through at once.
      EXPECT_EQ(console.lines(), (Lines{"przed", "pierwsze 1"}));
      console::partial_line("\rpostęp");
    });
  }).join();
  EXPECT_EQ(console.lines(), (Lines{"przed", "pierwsze 1", "\rpostęp", "drugie", "po"}));

  // Nothing is held any more.
  console::line("dalej");
  EXPECT_EQ(console.lines().back(), "dalej");
}

TEST(ConsolePlace, APlaceLetGoOrReleasedForTheFatalPathHoldsNothingBack) {
  testing::ConsoleCapture console;
  {
    console::Place unused;
    console::line("czeka");
    EXPECT_TRUE(console.lines().empty());
  }
  EXPECT_EQ(console.lines(), (Lines{"czeka"}));

  console.clear();
  console::Place open;
  std::thread([&] {
    console::Place moved(std::move(open));
    console::line("ogólna");
    moved.fill([] { console::line("z miejsca"); });
  }).join();
  EXPECT_EQ(console.lines(), (Lines{"z miejsca", "ogólna"}));

  // Last: the fatal path's release lasts for the rest of the process.
  console.clear();
  console::Place stuck;
  console::line("czeka na miejsce");
  console::release_held();
  EXPECT_EQ(console.lines(), (Lines{"czeka na miejsce"}));
  console::line("Krytyczny błąd: x");
  console::Place after;
  console::line("Naciśnij Enter aby zamknąć...");
  EXPECT_EQ(console.lines(),
            (Lines{"czeka na miejsce", "Krytyczny błąd: x", "Naciśnij Enter aby zamknąć..."}));
}

}  // namespace
}  // namespace zorvex
