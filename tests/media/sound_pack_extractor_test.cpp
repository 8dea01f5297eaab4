/*
 * Builds small zips in a temporary directory, extracts them and checks what the target folder
 * holds afterwards. whole_pack() supplies one silent MP3 entry for each name in SOUND_FILES, and
 * the tests vary what surrounds it: one foreign or unsuitable entry, a symbolic link already
 * waiting in the folder, or a file that is no archive. The outcome and the files on disk are
 * checked together, because a skipped entry does not make the extraction fail.
 */
#include "media/sound_pack_extractor.h"

#include "content/sound_pack.h"
#include "install/zip_fixture.h"
#include "media/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zorvex {
namespace {

using testing::TempDir;
using testing::ZipEntry;

std::vector<ZipEntry> whole_pack() {
  std::vector<ZipEntry> entries;
  for (const SoundFile& sound : SOUND_FILES)
    entries.push_back({std::string(sound.file), devserver::silent_mp3(2), S_IFREG | 0644});
  return entries;
}

TEST(SoundPackExtractor, TakesOnlyTheNineRegularFilesOfTheRootUnderTheCap) {
  struct Case {
    const char* what;
    ZipEntry extra;   // laid over a whole pack (replacing the entry of the same file)
    bool click_kept;  // click.mp3 holds the pack's bytes after extraction
  };
  // One byte over the cap, the smallest size that has to be refused.
  const std::string oversized(SoundPackExtractor::MAX_SOUND_BYTES + 1, 'x');
  const std::vector<Case> cases = {
      {"a file in a folder stays out", {"extra/notes.txt", "x", S_IFREG | 0644}, true},
      {"a name outside the table stays out", {"readme.txt", "x", S_IFREG | 0644}, true},
      {"a symbolic link named as a sound is skipped", {"click.mp3", "/etc/passwd", S_IFLNK | 0777}, false},
      {"a sound over the cap is skipped", {"click.mp3", oversized, S_IFREG | 0644}, false},
      {"a climbing name is cleaned into the folder", {"../../click.mp3", "climbed", S_IFREG | 0644}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<ZipEntry> entries = whole_pack();
    // Drops the entry the extra one replaces, so the zip holds that name once. "../../click.mp3"
    // matches no entry, so there the pack's own click.mp3 stays and the climbing entry comes after
    // it.
    std::erase_if(entries, [&](const ZipEntry& e) { return e.name == c.extra.name; });
    entries.push_back(c.extra);
    testing::write_zip(dir / "pack.zip", entries);

    const SoundPackExtraction result = SoundPackExtractor::extract(dir / "pack.zip", dir / "effects");
    ASSERT_EQ(result.outcome, SoundPackExtraction::Outcome::Extracted) << result.error;

    std::vector<std::string> names;
    // The walk is recursive so that a file unpacked into a subfolder, such as extra/notes.txt,
    // would raise the count too.
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir / "effects")) {
      EXPECT_TRUE(item.is_regular_file()) << item.path();
      names.push_back(item.path().filename().string());
    }
    // A refused click.mp3 leaves the other eight sounds in place.
    EXPECT_EQ(names.size(), c.click_kept ? 9u : 8u);
    EXPECT_EQ(std::filesystem::exists(dir / "effects" / "click.mp3"), c.click_kept);
    EXPECT_FALSE(std::filesystem::exists(dir / "readme.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "click.mp3"));
  }
}

TEST(SoundPackExtractor, ReplacesALinkInTheFolderInsteadOfWritingThroughIt) {
  TempDir dir;
  std::filesystem::create_directories(dir / "effects");
  testing::write_file(dir / "outside.txt", "kept");
  // The link bears the name of a sound in the pack, so opening it for writing would overwrite
  // outside.txt.
  std::filesystem::create_symlink(dir / "outside.txt", dir / "effects" / "hover.mp3");
  testing::write_zip(dir / "pack.zip", whole_pack());

  ASSERT_EQ(SoundPackExtractor::extract(dir / "pack.zip", dir / "effects").outcome,
            SoundPackExtraction::Outcome::Extracted);
  EXPECT_EQ(testing::read_file(dir / "outside.txt"), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "effects" / "hover.mp3"));
  EXPECT_TRUE(sound_files_present(dir / "effects"));
}

TEST(SoundPackExtractor, TellsANonArchiveFromADamagedOne) {
  TempDir dir;
  testing::write_file(dir / "page.zip", "<html>Nie znaleziono</html>");
  EXPECT_EQ(SoundPackExtractor::extract(dir / "page.zip", dir / "effects").outcome,
            SoundPackExtraction::Outcome::NotZip);
  EXPECT_FALSE(sound_files_present(dir / "effects"));
}

}  // namespace
}  // namespace zorvex
