#include "install/archive_extractor.h"

#include "install/zip_fixture.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zorvex {
namespace {

using testing::read_file;
using testing::ZipEntry;

class ArchiveExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }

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

mode_t permissions(const std::filesystem::path& file) {
  struct stat info {};
  ::lstat(file.c_str(), &info);
  return info.st_mode & 07777;
}

TEST_F(ArchiveExtractorTest, WritesEntriesInsideTheFolderWithTheirPermissions) {
  testing::ConsoleCapture console;
  const ExtractResult result = extract({
      {"bin/", "", S_IFDIR | 0755},
      {"bin/game.exe", "MZ", S_IFREG | 0755},
      {"readme.txt", "czytaj", std::nullopt},
      {"../../evil.dll", "evil", S_IFREG | 0644},
      {"/abs.cfg", "abs", std::nullopt},
      {"tool", "elevated", S_IFREG | S_ISUID | 0755},
      {"empty/", "", std::nullopt},
  });
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(read_file(folder_ / "bin/game.exe"), "MZ");
  EXPECT_EQ(permissions(folder_ / "bin/game.exe"), 0755);
  EXPECT_EQ(read_file(folder_ / "readme.txt"), "czytaj");
  EXPECT_EQ(read_file(folder_ / "evil.dll"), "evil");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "evil.dll"));
  EXPECT_EQ(read_file(folder_ / "abs.cfg"), "abs");
  EXPECT_EQ(permissions(folder_ / "tool"), 0755) << "never setuid";
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "empty"));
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
  EXPECT_EQ(reports_.front().progress, 95);
  EXPECT_EQ(reports_.front().status, "Rozpakowywanie... 5%");
  EXPECT_EQ(reports_.back().progress, 100);
  EXPECT_EQ(reports_.back().status, "Rozpakowywanie... 100%");
}

TEST_F(ArchiveExtractorTest, FailuresAndCancellation) {
  testing::ConsoleCapture console;
  testing::write_file(archive_, "to nie jest zip");
  ArchiveExtractor extractor({[] { return false; }, [](const ProgressReport&) {}});
  const ExtractResult not_zip = extractor.extract(archive_, folder_);
  EXPECT_FALSE(not_zip.ok);
  EXPECT_FALSE(not_zip.cancelled);
  EXPECT_EQ(not_zip.error, "Uszkodzony plik ZIP");
  EXPECT_TRUE(console.contains("❌ Uszkodzony plik ZIP"));

  // A flipped byte inside the deflated data of the only entry.
  std::string bytes = testing::zip_bytes({{"data.bin", std::string(4096, 'a') + "tail", {}}});
  bytes[40] = static_cast<char>(bytes[40] ^ 0x55);
  testing::write_file(archive_, bytes);
  EXPECT_EQ(extractor.extract(archive_, folder_).error, "Uszkodzony plik ZIP");

  stop_ = true;
  const ExtractResult cancelled = extract({{"a", "1", {}}});
  EXPECT_FALSE(cancelled.ok);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a"));
}

}  // namespace
}  // namespace zorvex
