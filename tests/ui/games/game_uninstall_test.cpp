/*
 * Runs uninstall_game_files on real folders, symbolic links and access rights inside a temporary
 * folder. The path to delete comes from the database record, so a test first saves a record, then
 * uninstalls, then compares the outcome, the files left on disk and the record. The record
 * disappears when the folder is gone or lies where nothing may be deleted, and stays when the
 * deletion fails.
 */
#include "storage/database.h"
#include "support/temp_dir.h"
#include "ui/games/game_uninstall.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace zorvex::ui {
namespace {

namespace fs = std::filesystem;

class GameUninstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(games_ / "g1" / "data");
    std::ofstream(games_ / "g1" / "game.exe") << "x";
    std::ofstream(games_ / "g1" / "data" / "level.dat") << "x";
    // A bystander next to the games folder: if keep.txt is missing after a test, the deletion has
    // left the games folder.
    fs::create_directories(outside_);
    std::ofstream(outside_ / "keep.txt") << "x";
  }

  // Has to come first: the paths and the database below are initialised from it, and it is
  // destroyed after them.
  testing::TempDir dir_;
  fs::path games_ = dir_ / "Games";
  fs::path outside_ = dir_ / "Documents";
  Database db_{dir_ / "launcher.db"};
};

TEST_F(GameUninstallTest, RemovesTheRecordedFolderWithoutFollowingLinks) {
  // One link leads to a folder and one to a file, at different depths. The links themselves must
  // go while their targets stay.
  fs::create_symlink(outside_, games_ / "g1" / "docs");
  fs::create_symlink(outside_ / "keep.txt", games_ / "g1" / "data" / "note");
  db_.save_installed_game("g1", (games_ / "g1").string());
  const UninstallResult result = uninstall_game_files(db_, "g1", games_);
  EXPECT_EQ(result.outcome, UninstallResult::Outcome::Uninstalled);
  EXPECT_FALSE(fs::exists(games_ / "g1"));
  EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
  EXPECT_TRUE(fs::exists(games_));
  EXPECT_FALSE(db_.get_installed_game("g1"));
}

// Whatever path the record names, nothing outside the games folder, and never the folder itself,
// is deleted; the record goes all the same.
TEST_F(GameUninstallTest, PathsThatLeaveTheGamesFolderAreNeverDeleted) {
  fs::create_symlink(outside_, games_ / "link-out");
  // Three paths lead outside (directly, through "..", and through a link that itself lies inside),
  // and three spell the games folder itself: plain, with a trailing slash and with a dot.
  const fs::path cases[] = {outside_, games_ / ".." / "Documents", games_ / "link-out", games_,
                            fs::path(games_.string() + "/"), games_ / "."};
  for (const fs::path& recorded : cases) {
    SCOPED_TRACE(recorded.string());
    db_.save_installed_game("g2", recorded.string());
    const UninstallResult result = uninstall_game_files(db_, "g2", games_);
    EXPECT_EQ(result.outcome, UninstallResult::Outcome::Uninstalled);
    EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
    EXPECT_TRUE(fs::exists(games_ / "g1" / "game.exe"));
    EXPECT_FALSE(db_.get_installed_game("g2"));
  }
}

TEST_F(GameUninstallTest, AFolderAlreadyRemovedOrNeverRecordedStillEndsTheRecord) {
  db_.save_installed_game("g3", (games_ / "g3").string());
  EXPECT_EQ(uninstall_game_files(db_, "g3", games_).outcome, UninstallResult::Outcome::Uninstalled);
  EXPECT_FALSE(db_.get_installed_game("g3"));
  // Without a record there is no path, and this must not be taken for the games folder as a whole,
  // so g1 has to survive.
  EXPECT_EQ(uninstall_game_files(db_, "never", games_).outcome,
            UninstallResult::Outcome::Uninstalled);
  EXPECT_TRUE(fs::exists(games_ / "g1"));
}

TEST_F(GameUninstallTest, AFolderThatStaysKeepsTheRecordAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root removes files whatever their rights";
  db_.save_installed_game("g1", (games_ / "g1").string());
  ::chmod((games_ / "g1" / "data").c_str(), 0500);
  // Mode 0500 takes away write access to data, which removing level.dat from it would need. The
  // rights are put back right after the call, so that the temporary folder can be removed again.
  const UninstallResult result = uninstall_game_files(db_, "g1", games_);
  ::chmod((games_ / "g1" / "data").c_str(), 0700);
  EXPECT_EQ(result.outcome, UninstallResult::Outcome::NoRights);
  EXPECT_TRUE(db_.get_installed_game("g1"));
  // What could go, went.
  EXPECT_FALSE(fs::exists(games_ / "g1" / "game.exe"));
}

}  // namespace
}  // namespace zorvex::ui
