/*
 * Runs the archive extractor on small zip files built for each case and inspects what reaches the
 * disk. The fixture places the archive beside a "Games" folder and the install folder inside it,
 * so anything else found in "Games" is a leftover of the extraction. Together the cases pin down
 * where entries may land, which permissions they get, and that a failed run leaves an installed
 * game as it was. Some tests go through the fixture's helper, others build their own extractor on
 * an archive damaged or altered beforehand.
 */
#include "install/archive_extractor.h"

#include "install/zip_fixture.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace zorvex {
namespace {

using testing::read_file;
using testing::ZipEntry;

class ArchiveExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }

  // Writes the entries over the same archive path and extracts into the same folder, so a second
  // call in one test acts as a reinstall. The callbacks read stop_ and fill reports_ of the
  // fixture; reports_ is not cleared between calls.
  ExtractResult extract(const std::vector<ZipEntry>& entries) {
    testing::write_zip(archive_, entries);
    ArchiveExtractor extractor(
        {[this] { return stop_; }, [this](const ProgressReport& r) { reports_.push_back(r); }});
    return extractor.extract(archive_, folder_);
  }

  testing::TempDir temp_;
  std::filesystem::path archive_ = temp_ / "game.zip";
  std::filesystem::path folder_ = temp_ / "Games" / "game";
  std::vector<ProgressReport> reports_;
  bool stop_ = false;
};

// lstat looks at a link itself rather than its target. The mask 07777 keeps the setuid, setgid and
// sticky bits as well, so a surviving setuid bit would make a comparison with 0755 fail. If the
// file is missing, the zeroed struct gives 0.
mode_t permissions(const std::filesystem::path& file) {
  struct stat info {};
  ::lstat(file.c_str(), &info);
  return info.st_mode & 07777;
}

TEST_F(ArchiveExtractorTest, WritesEntriesInsideTheFolderWithTheirPermissions) {
  testing::ConsoleCapture console;
  // The modes cover what may survive: write access for group and others is dropped (0777 becomes
  // 0755, 0666 becomes 0644), setuid is dropped, and a narrower mode such as 0700 stays as it is.
  const ExtractResult result = extract({
      {"bin/", "", S_IFDIR | 0755},
      {"bin/game.exe", "MZ", S_IFREG | 0755},
      {"readme.txt", "czytaj", std::nullopt},
      {"../../evil.dll", "evil", S_IFREG | 0644},
      {"/abs.cfg", "abs", std::nullopt},
      {"tool", "elevated", S_IFREG | S_ISUID | 0755},
      {"empty/", "", std::nullopt},
      {"run.sh", "#!/bin/sh", S_IFREG | 0777},
      {"notes.txt", "n", S_IFREG | 0666},
      {"private.cfg", "p", S_IFREG | 0700},
  });
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(read_file(folder_ / "bin/game.exe"), "MZ");
  EXPECT_EQ(permissions(folder_ / "bin/game.exe"), 0755);
  EXPECT_EQ(read_file(folder_ / "readme.txt"), "czytaj");
  EXPECT_EQ(read_file(folder_ / "evil.dll"), "evil");
  // Two steps up from Games/game is temp_, so this is where the entry would have landed had its
  // ".." parts been followed.
  EXPECT_FALSE(std::filesystem::exists(temp_ / "evil.dll"));
  EXPECT_EQ(read_file(folder_ / "abs.cfg"), "abs");
  EXPECT_EQ(permissions(folder_ / "tool"), 0755) << "never setuid";
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "empty"));
  EXPECT_EQ(permissions(folder_ / "run.sh"), 0755) << "nobody else may write a game file";
  EXPECT_EQ(permissions(folder_ / "notes.txt"), 0644);
  EXPECT_EQ(permissions(folder_ / "private.cfg"), 0700);
  EXPECT_TRUE(console.contains("📦 Rozpakowywanie: game.zip"));
  EXPECT_TRUE(console.contains("✅ Rozpakowano"));
}

TEST_F(ArchiveExtractorTest, NeverCreatesOrFollowsSymbolicLinks) {
  const std::filesystem::path outside = temp_ / "outside";
  std::filesystem::create_directories(outside);
  testing::write_file(outside / "victim.txt", "untouched");
  // Left over in the folder from before: writes must replace these links, not go through them.
  std::filesystem::create_directory_symlink(outside, folder_ / "old_dir");
  std::filesystem::create_symlink(outside / "victim.txt", folder_ / "old_file.txt");

  testing::ConsoleCapture console;
  // The link entry is skipped, so the next entry, "link/victim.txt", has to create "link" as a
  // real folder. The last two entries meet links that were on the disk already.
  const ExtractResult result = extract({
      {"link", outside.string(), S_IFLNK | 0777},
      {"link/victim.txt", "through the archive's link", S_IFREG | 0644},
      {"old_dir/victim.txt", "through an old folder link", S_IFREG | 0644},
      {"old_file.txt", "through an old file link", S_IFREG | 0644},
  });
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(read_file(outside / "victim.txt"), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ / "link"));
  EXPECT_EQ(read_file(folder_ / "link/victim.txt"), "through the archive's link");
  EXPECT_EQ(read_file(folder_ / "old_dir/victim.txt"), "through an old folder link");
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ / "old_file.txt"));
  EXPECT_EQ(read_file(folder_ / "old_file.txt"), "through an old file link");
  EXPECT_TRUE(console.contains("⚠️ Pominięto dowiązanie symboliczne: link"));
}

TEST_F(ArchiveExtractorTest, ProgressOnlyForMoreThanTenEntries) {
  auto entries = [](int count) {
    std::vector<ZipEntry> list;
    for (int i = 0; i < count; ++i) list.push_back({"f" + std::to_string(i), "x", std::nullopt});
    return list;
  };
  ASSERT_TRUE(extract(entries(8)).ok);
  EXPECT_TRUE(reports_.empty());

  ASSERT_TRUE(extract(entries(200)).ok);
  ASSERT_EQ(reports_.size(), 20u);  // after every 10th entry
  // The first report comes after 10 of 200 entries, which is 5% of the extraction but already 95
  // on the overall bar; extraction moves that bar only from 95 to 100.
  EXPECT_EQ(reports_.front().progress, 95);
  EXPECT_EQ(reports_.front().status, "Rozpakowywanie... 5%");
  EXPECT_EQ(reports_.back().progress, 100);
  EXPECT_EQ(reports_.back().status, "Rozpakowywanie... 100%");
}

TEST_F(ArchiveExtractorTest, FailuresAndCancellation) {
  testing::ConsoleCapture console;
  // Plain text in place of an archive must count as a failure and not as a cancellation, since
  // callers tell the two apart by the flags.
  testing::write_file(archive_, "to nie jest zip");
  ArchiveExtractor extractor({[] { return false; }, [](const ProgressReport&) {}});
  const ExtractResult not_zip = extractor.extract(archive_, folder_);
  EXPECT_FALSE(not_zip.ok);
  EXPECT_FALSE(not_zip.cancelled);
  EXPECT_EQ(not_zip.error, "Uszkodzony plik ZIP");
  EXPECT_TRUE(console.contains("❌ Uszkodzony plik ZIP"));

  // A flipped byte inside the deflated data of the only entry.
  std::string bytes = testing::zip_bytes({{"data.bin", std::string(4096, 'a') + "tail", {}}});
  // A local header takes 30 bytes and the name "data.bin" 8 more, so with no extra field the data
  // starts at 38 and offset 40 is its third byte.
  bytes[40] = static_cast<char>(bytes[40] ^ 0x55);
  testing::write_file(archive_, bytes);
  EXPECT_EQ(extractor.extract(archive_, folder_).error, "Uszkodzony plik ZIP");

  // The fixture's callback now answers true from the first question on, so the run ends as
  // cancelled before the entry "a" is in place.
  stop_ = true;
  const ExtractResult cancelled = extract({{"a", "1", {}}});
  EXPECT_FALSE(cancelled.ok);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a"));
}

// Folders beside the install folder: only the install folder itself may stay.
std::vector<std::string> folders_beside(const std::filesystem::path& folder) {
  // Plain files are listed too, not just folders. The archive never shows up here because it lies
  // in temp_, one level above "Games".
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path()))
    if (entry.path() != folder) names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(ArchiveExtractorTest, AReinstallReplacesTheGameOnlyOnceTheWholeArchiveIsOut) {
  testing::write_file(folder_ / "game.exe", "old game");
  testing::write_file(folder_ / "save.dat", "the player's save");
  std::filesystem::create_directories(folder_ / "data");
  testing::write_file(folder_ / "data" / "old.bin", "old data");

  // Fails in its second entry, after the first has been written.
  std::string damaged = testing::zip_bytes(
      {{"game.exe", "new game", {}}, {"data/level.bin", std::string(4096, 'a') + "tail", {}}});
  // The search starts at 4 to pass over the signature of the first entry at offset 0, and so finds
  // the local header of the second.
  const auto second = damaged.find("PK\x03\x04", 4);
  // 30 bytes of fixed header and 14 for the name "data/level.bin" lead to the compressed data; the
  // byte changed is the sixth of it.
  damaged[second + 30 + 14 + 5] ^= 0x55;
  testing::write_file(archive_, damaged);
  testing::ConsoleCapture console;
  ArchiveExtractor extractor({[] { return false; }, [](const ProgressReport&) {}});
  const ExtractResult failed = extractor.extract(archive_, folder_);
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.damaged_archive);
  EXPECT_EQ(read_file(folder_ / "game.exe"), "old game") << "the working game is kept";
  EXPECT_EQ(read_file(folder_ / "data" / "old.bin"), "old data");
  EXPECT_TRUE(folders_beside(folder_).empty()) << "the staging folder goes";

  // A successful reinstall merges into the folder: files of the same name are replaced, while
  // saves and old data that the archive does not mention survive.
  const ExtractResult replaced = extract({{"game.exe", "new game", {}}, {"data/level.bin", "lvl", {}}});
  ASSERT_TRUE(replaced.ok) << replaced.error;
  EXPECT_EQ(read_file(folder_ / "game.exe"), "new game");
  EXPECT_EQ(read_file(folder_ / "data" / "level.bin"), "lvl");
  EXPECT_EQ(read_file(folder_ / "save.dat"), "the player's save") << "files the archive lacks stay";
  EXPECT_EQ(read_file(folder_ / "data" / "old.bin"), "old data");
  EXPECT_TRUE(folders_beside(folder_).empty());

  // A staging folder left by a run that was killed midway goes at the next extraction.
  std::filesystem::create_directories(folder_.parent_path() / ".game.staging-AbC123");
  ASSERT_TRUE(extract({{"game.exe", "again", {}}}).ok);
  EXPECT_TRUE(folders_beside(folder_).empty());
}

TEST_F(ArchiveExtractorTest, AnEntryMayNotUnfoldBeyondWhatTheArchiveDeclares) {
  // The entry really holds 1,048,576 bytes but its header claims 1000. Zeros compress well, so the
  // archive itself stays small. The extractor must treat the mismatch as a damaged archive and
  // leave neither the file nor a staging folder.
  testing::write_file(archive_, testing::with_declared_sizes(
                                    testing::zip_bytes({{"bomb.bin", std::string(1 << 20, '0'), {}}}), 1000));
  testing::ConsoleCapture console;
  ArchiveExtractor extractor({[] { return false; }, [](const ProgressReport&) {}});
  const ExtractResult result = extractor.extract(archive_, folder_);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.damaged_archive);
  EXPECT_EQ(result.error, "Uszkodzony plik ZIP");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "bomb.bin"));
  EXPECT_TRUE(folders_beside(folder_).empty());
}

TEST_F(ArchiveExtractorTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeAnyWrite) {
  struct statvfs disk {};
  ASSERT_EQ(::statvfs(temp_.path().c_str(), &disk), 0);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening before the
  // multiplication keeps a large disk from overflowing where the types are 32 bits wide.
  const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  constexpr std::uint32_t DECLARED = 0xF0000000;  // what each empty entry claims to hold
  std::vector<ZipEntry> entries;
  // The loop runs one time more than the free space divides by DECLARED, so the claimed total
  // always exceeds it. With 10,000,000,000 bytes free the quotient is 2, three entries are made,
  // and they claim 12,079,595,520 bytes. Nothing of that size is ever written, as the entries are
  // empty.
  for (std::uint64_t i = 0; i <= free / DECLARED; ++i) entries.push_back({"part" + std::to_string(i), "", {}});
  testing::write_file(archive_, testing::with_declared_sizes(testing::zip_bytes(entries), DECLARED));
  testing::ConsoleCapture console;
  ArchiveExtractor extractor({[] { return false; }, [](const ProgressReport&) {}});
  const ExtractResult result = extractor.extract(archive_, folder_);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.damaged_archive) << "the archive is fine, the disk is small";
  EXPECT_TRUE(result.error.starts_with("Błąd rozpakowywania: brak miejsca na dysku (potrzeba "))
      << result.error;
  EXPECT_TRUE(folders_beside(folder_).empty());
}

TEST_F(ArchiveExtractorTest, AWriteTheDiskRefusesRemovesThePartialExtraction) {
  testing::write_file(folder_ / "game.exe", "old game");
  // This has to happen before the limit is lowered: the content does not compress, so the archive
  // is itself larger than 256 KiB and could not be written afterwards.
  testing::write_zip(archive_, {{"game.exe", testing::incompressible(1 << 20), {}}});
  // Every write past 256 KiB fails, as on a full disk.
  const auto previous_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous_limit{};
  ::getrlimit(RLIMIT_FSIZE, &previous_limit);
  rlimit small = previous_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be put back without
  // privileges.
  small.rlim_cur = 256 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  testing::ConsoleCapture console;
  ArchiveExtractor extractor({[] { return false; }, [](const ProgressReport&) {}});
  const ExtractResult result = extractor.extract(archive_, folder_);
  ::setrlimit(RLIMIT_FSIZE, &previous_limit);
  // Limit and signal handler belong to the whole process, so both are restored before the first
  // check; otherwise later tests would fail on their own writes.
  std::signal(SIGXFSZ, previous_signal);

  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.damaged_archive);
  EXPECT_EQ(result.error, "Błąd rozpakowywania: Błąd zapisu pliku game.exe: plik jest za duży");
  EXPECT_TRUE(console.contains("(File too large)")) << "the system's own words stay on the console";
  EXPECT_EQ(read_file(folder_ / "game.exe"), "old game");
  EXPECT_TRUE(folders_beside(folder_).empty());
  // The disk was at fault and not the archive, so the download is kept.
  EXPECT_TRUE(std::filesystem::exists(archive_));
}

TEST_F(ArchiveExtractorTest, LibraryFailuresReadInPolish) {
  // The extractor is given no password, so opening the entry fails inside the zip library. The
  // result carries a Polish sentence for the user, while the library's English text is expected on
  // the console only.
  testing::write_encrypted_zip(archive_, {"game.exe", "MZ", {}}, "tajne");
  testing::ConsoleCapture console;
  ArchiveExtractor extractor({[] { return false; }, [](const ProgressReport&) {}});
  const ExtractResult result = extractor.extract(archive_, folder_);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Błąd rozpakowywania: archiwum jest zaszyfrowane i wymaga hasła");
  EXPECT_TRUE(console.contains("No password provided"));
}

}  // namespace
}  // namespace zorvex
