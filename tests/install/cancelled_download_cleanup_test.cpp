/*
 * Checks which files the cleanup after a cancelled download removes. One folder tree holds the
 * leftovers of game "g1" next to names that merely resemble them, and a manual clock records the
 * pause the cleanup makes instead of waiting it out.
 */
#include "install/cancelled_download_cleanup.h"

#include "install/zip_fixture.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using namespace std::chrono_literals;

TEST(CancelledDownloadCleanup, RemovesWhatTheDownloadLeftAndNothingElse) {
  testing::TempDir home;
  const Paths paths = Paths::under(home.path());
  std::filesystem::create_directories(paths.games_dir / "g1" / "bin");
  std::filesystem::create_directories(paths.downloads_dir / "g1_backup");
  // The first three belong to the download. "g10.zip" shares only the beginning of the id, and
  // "g1.zip.bak" has an ending other than ".part", so both must stay.
  for (const char* name : {"g1.zip", "g1.zip.part1", "g1.zip.part-x", "g10.zip", "g1.zip.bak"})
    testing::write_file(paths.downloads_dir / name, "x");
  testing::write_file(paths.downloads_dir / "g1_backup" / "old.exe", "x");
  std::filesystem::create_directories(paths.games_dir / "g10");

  testing::ManualClock clock;
  CancelledDownloadCleanup(paths, clock).run("g1");

  EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::milliseconds>{1s});
  for (const auto& gone :
       {paths.games_dir / "g1", paths.downloads_dir / "g1.zip",
        paths.downloads_dir / "g1.zip.part1", paths.downloads_dir / "g1.zip.part-x",
        paths.downloads_dir / "g1_backup"})
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  for (const auto& kept : {paths.downloads_dir / "g10.zip", paths.downloads_dir / "g1.zip.bak",
                           paths.games_dir / "g10"})
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;

  // An id that is not one file name builds no path at all.
  CancelledDownloadCleanup(paths, clock).run("..");
  // "games/.." is the parent of the games folder, so a removal built from this id would have taken
  // the games folder with it.
  EXPECT_TRUE(std::filesystem::exists(paths.games_dir));
}

}  // namespace
}  // namespace zorvex
