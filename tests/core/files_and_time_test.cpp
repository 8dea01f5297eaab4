#include "core/digest.h"
#include "core/json_file.h"
#include "core/time_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zorvex {
namespace {

using namespace std::chrono;

TEST(TimeText, MicrosecondsOnlyWhenNonZero) {
  const auto whole = parse_iso_local("2025-03-01T14:05:09");
  ASSERT_TRUE(whole);
  EXPECT_EQ(iso_local(*whole), "2025-03-01T14:05:09");
  EXPECT_EQ(iso_local(*whole + microseconds(123456)), "2025-03-01T14:05:09.123456");
  EXPECT_EQ(iso_local(*whole + microseconds(5)), "2025-03-01T14:05:09.000005");
}

TEST(TimeText, ParsesWhatItWritesAndRefusesOtherText) {
  const auto now = time_point_cast<microseconds>(system_clock::now());
  EXPECT_EQ(parse_iso_local(iso_local(now)), now);
  EXPECT_TRUE(parse_iso_local("2025-03-01 14:05:09"));
  EXPECT_EQ(parse_iso_local("2025-03-01T14:05:09.5"), *parse_iso_local("2025-03-01T14:05:09") + milliseconds(500));
  for (const char* bad : {"", "jutro", "2025-13-01T00:00:00", "2025-03-01T14:05", "2025-03-01T14:05:09Z"})
    EXPECT_FALSE(parse_iso_local(bad)) << bad;
}

TEST(JsonFile, AtomicWriteReplacesTargetAndLeavesNoTwin) {
  testing::TempDir dir;
  const auto target = dir / "games_cache.json";
  std::ofstream(target) << "old";
  nlohmann::ordered_json value = {{"zeta", "żółw"}, {"alpha", 1}};
  ASSERT_TRUE(write_json_atomic(target, value).ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "games_cache.tmp"));
  const JsonRead read = read_json_file(target);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.value, value);
  EXPECT_EQ(read.value.begin().key(), "zeta");  // key order kept
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("żółw"), std::string::npos);  // non-ASCII written as it is
  EXPECT_NE(text.find("\n  \"alpha\""), std::string::npos);
}

TEST(JsonFile, FailedWriteKeepsTheOldFile) {
  testing::TempDir dir;
  const auto target = dir / "SYS-BIC.json";
  std::ofstream(target) << "{}";
  const auto result = write_text_atomic(target, "new", dir / "missing-folder" / "SYS-BIC.tmp");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(read_json_file(target).ok);
}

TEST(JsonFile, ReadReportsMissingAndMalformed) {
  testing::TempDir dir;
  EXPECT_TRUE(read_json_file(dir / "none.json").missing);
  std::ofstream(dir / "bad.json") << "{ nie json";
  const auto bad = read_json_file(dir / "bad.json");
  EXPECT_FALSE(bad.ok);
  EXPECT_FALSE(bad.missing);
}

TEST(Digest, Md5InPiecesEqualsWhole) {
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  Md5 md5;
  md5.update("a", 1);
  md5.update("bc", 2);
  EXPECT_EQ(md5.hex_digest(), md5_hex("abc"));
}

}  // namespace
}  // namespace zorvex
