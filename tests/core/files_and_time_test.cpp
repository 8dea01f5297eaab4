/*
 * Checks the helpers for time text, JSON text and files, for setting damaged files aside, for
 * Polish system error texts and for MD5. They report failure by an empty optional or a result
 * whose ok is false, so the tests look at those values and expect no exceptions. The time tests
 * mostly compare instants reached in different ways, and the file tests look at what is really on
 * disk afterwards.
 */
#include "core/digest.h"
#include "core/json_file.h"
#include "core/json_text.h"
#include "core/os_error.h"
#include "core/set_aside.h"
#include "core/time_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono;

TEST(TimeText, MicrosecondsOnlyWhenNonZero) {
  const auto whole = parse_iso_local("2025-03-01T14:05:09");
  ASSERT_TRUE(whole);
  EXPECT_EQ(iso_local(*whole), "2025-03-01T14:05:09");
  // The fraction always has six digits, padded with zeros on the left, so 5 microseconds become
  // .000005.
  EXPECT_EQ(iso_local(*whole + microseconds(123456)), "2025-03-01T14:05:09.123456");
  EXPECT_EQ(iso_local(*whole + microseconds(5)), "2025-03-01T14:05:09.000005");
}

TEST(TimeText, ParsesWhatItWritesAndRefusesOtherText) {
  // The clock may tick finer than the microseconds the text can hold; without this cut the value
  // read back would differ.
  const auto now = time_point_cast<microseconds>(system_clock::now());
  EXPECT_EQ(parse_iso_local(iso_local(now)), now);
  EXPECT_TRUE(parse_iso_local("2025-03-01 14:05:09"));
  // Digits after the dot are a decimal fraction, so .5 is 500 ms and not 5 microseconds.
  EXPECT_EQ(parse_iso_local("2025-03-01T14:05:09.5"), *parse_iso_local("2025-03-01T14:05:09") + milliseconds(500));
  for (const char* bad : {"", "jutro", "2025-13-01T00:00:00", "2025-03-01T14:05", "2025-03-01T14:05:09Z"})
    EXPECT_FALSE(parse_iso_local(bad)) << bad;
}

TEST(TimeText, RefusesWhatNoClockCanHoldAndSignedFields) {
  // A system_clock that counts nanoseconds in 64 signed bits reaches only from September 1677 to
  // April 2262, and times beyond that would wrap. The signed fields are here because common number
  // parsers take "-5" or "+3" as valid, and the last two dates because 2025 is no leap year and
  // April has 30 days.
  for (const char* bad : {"2263-01-01T00:00:00", "2262-04-12T00:00:00", "9999-12-31T23:59:59",
                          "1677-09-21T00:12:44", "0000-01-01T00:00:00", "2025-03-01T-1:05:09",
                          "2025-03-01T14:-5:09", "2025-03-01T14:05:-9", "-025-03-01T14:05:09",
                          "2025-+3-01T14:05:09", "2025-03-01T14:05:09.-5", "2025-02-29T00:00:00",
                          "2025-04-31T00:00:00"})
    EXPECT_FALSE(parse_iso_local(bad)) << bad;
  for (const char* good : {"1678-01-01T00:00:00", "2261-12-31T23:59:59", "2024-02-29T12:00:00"})
    EXPECT_TRUE(parse_iso_local(good)) << good;
  const auto late = parse_iso_local("2261-12-31T23:59:59");
  ASSERT_TRUE(late);
  EXPECT_GT(*late, std::chrono::system_clock::now()) << "no wrap into the past";
}

TEST(TimeText, ReadsDateTimesWithAndWithoutZone) {
  struct Case {
    const char* text;
    // Empty means that the text named no zone, which differs from 0, the offset of Z.
    std::optional<int> offset_minutes;
    bool has_time;
  };
  // The sign covers hours and minutes together, so -01:30 is -90. Seconds may be left out here,
  // which parse_iso_local refuses.
  const Case cases[] = {
      {"2026-03-01T18:04:05Z", 0, true},        {"2026-03-01T18:04:05+02:00", 120, true},
      {"2026-03-01T18:04:05.5-01:30", -90, true}, {"2026-03-01 18:04+05:00", 300, true},
      {"2026-03-01T18:04:05.123456", {}, true},  {"2026-03-01", {}, false},
  };
  for (const auto& c : cases) {
    const auto read = read_iso_date_time(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(read->offset_minutes, c.offset_minutes) << c.text;
    EXPECT_EQ(read->has_time, c.has_time) << c.text;
  }
  // An offset needs two digits, a colon and two digits, with hours below 24, and nothing may
  // follow it. A time needs at least hours and minutes.
  for (const char* bad : {"", "wczoraj", "2026-03-01T18", "2026-03-01T18:04:05+2",
                          "2026-03-01T18:04:05+0200", "2026-03-01Tx", "2026-03-01T18:04:05Zx",
                          "2026-03-01T18:04:05+24:00", "2026-02-30"})
    EXPECT_FALSE(read_iso_date_time(bad)) << bad;

  // The same instant in two zones; a zone-less time is local time.
  EXPECT_EQ(read_iso_date_time("2026-03-01T18:04:05Z")->instant(),
            read_iso_date_time("2026-03-01T20:04:05+02:00")->instant());
  EXPECT_EQ(read_iso_date_time("2026-03-01T18:04:05")->instant(),
            parse_iso_local("2026-03-01T18:04:05"));
  // The result carries no offset and so reads as local time; its fields must have been moved to
  // the local zone for the instant to stay the same.
  const IsoDateTime shown = read_iso_date_time("2026-03-01T18:04:05Z")->shown_locally();
  EXPECT_FALSE(shown.offset_minutes);
  EXPECT_EQ(shown.instant(), read_iso_date_time("2026-03-01T18:04:05Z")->instant());
}

// Times of the server's clock carry an offset and the local clock's none: both name instants.
TEST(TimeText, InstantsOfEitherFormCompare) {
  const auto now = time_point_cast<microseconds>(system_clock::now());
  EXPECT_EQ(parse_iso_instant(iso_utc(now)), now);
  EXPECT_EQ(parse_iso_instant(iso_local(now)), now);
  EXPECT_TRUE(iso_utc(now).ends_with("+00:00"));
  // The offset is subtracted to reach UTC: 14:30 at +02:30 and 07:00 at -05:00 are both 12:00.
  const auto utc = parse_iso_instant("2025-03-01T12:00:00+00:00");
  ASSERT_TRUE(utc);
  EXPECT_EQ(parse_iso_instant("2025-03-01T12:00:00Z"), utc);
  EXPECT_EQ(parse_iso_instant("2025-03-01T14:30:00+02:30"), utc);
  EXPECT_EQ(parse_iso_instant("2025-03-01T07:00:00.000000-05:00"), utc);
  for (const char* bad : {"2025-03-01T12:00:00+2", "2025-03-01T12:00:00+02:60",
                          "2025-03-01T12:00:00+0200", "2025-03-01T12:00:00ZZ", "jutro+00:00",
                          "2025-03-01T12:00:00.+00:00"})
    EXPECT_FALSE(parse_iso_instant(bad)) << bad;
}

TEST(JsonText, RefusesDocumentsNestedDeeperThanTheLimit) {
  // Builds balanced brackets, for example [[[]]] for a depth of 3, so that depth is the only
  // reason to refuse the text.
  const auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  EXPECT_TRUE(parse_json(nested(MAX_JSON_DEPTH, '[', ']')).ok);
  const JsonParse deep = parse_json(nested(MAX_JSON_DEPTH + 1, '[', ']'));
  EXPECT_FALSE(deep.ok);
  EXPECT_NE(deep.error.find("głębiej"), std::string::npos) << deep.error;
  // The object around the arrays is one more level, so braces and brackets count towards the same
  // limit.
  EXPECT_FALSE(parse_json(R"({"a":)" + nested(MAX_JSON_DEPTH, '[', ']') + "}").ok);
  // The attack as it came: a 200 KB answer of nothing but opening brackets.
  EXPECT_FALSE(parse_json(std::string(200000, '[')).ok);

  // Brackets inside strings, escaped quotes included, are text.
  const std::string text = R"(["\"[[[[", "\\", ")" + std::string(1000, '{') + R"("])";
  // The second string is a single escaped backslash, so the quote after it closes the string. A
  // scanner that took that quote as escaped would lose its place and count the 1000 braces as
  // nesting.
  const JsonParse flat = parse_json(text);
  ASSERT_TRUE(flat.ok) << flat.error;
  EXPECT_EQ(flat.value.size(), 3u);
  // The limit itself is still allowed: this text is 2 deep and passes at 2.
  EXPECT_TRUE(json_depth_within("[1, [2]]", 2));
  EXPECT_FALSE(json_depth_within("[1, [2]]", 1));
}

TEST(JsonText, ReadFilesThroughTheSameLimit) {
  testing::TempDir dir;
  std::ofstream(dir / "deep.json") << std::string(30000, '[') << std::string(30000, ']');
  const JsonRead read = read_json_file(dir / "deep.json");
  EXPECT_FALSE(read.ok);
  // The file is there but refused, which must not look like a file that does not exist.
  EXPECT_FALSE(read.missing);
}

TEST(JsonFile, AtomicWriteReplacesTargetAndLeavesNoTwin) {
  testing::TempDir dir;
  const auto target = dir / "games_cache.json";
  std::ofstream(target) << "old";
  // With zeta ahead of alpha, sorting the keys anywhere on the way would be noticed.
  nlohmann::ordered_json value = {{"zeta", "żółw"}, {"alpha", 1}};
  ASSERT_TRUE(write_json_atomic(target, value).ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "games_cache.tmp"));
  const JsonRead read = read_json_file(target);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.value, value);
  EXPECT_EQ(read.value.begin().key(), "zeta");  // key order kept
  // Reads the raw text, since the parsed value would be equal even with escaped letters or without
  // indentation.
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("żółw"), std::string::npos);  // non-ASCII written as it is
  EXPECT_NE(text.find("\n  \"alpha\""), std::string::npos);
}

TEST(JsonFile, FailedWriteKeepsTheOldFileAndSaysWhyInPolish) {
  testing::TempDir dir;
  // A name that fits, whose temporary twin, longer by its random part, does not.
  const auto target = dir / (std::string(248, 'g') + ".json");
  // 248 letters and ".json" make 253 bytes, just under the 255 that common Linux file systems
  // allow for a name.
  std::ofstream(target) << "{}";
  const auto result = write_text_atomic(target, "new");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("nazwa pliku jest za długa"), std::string::npos) << result.error;
  // "new" is not JSON, so a successful read shows that the old content is still in place.
  EXPECT_TRUE(read_json_file(target).ok);
}

TEST(JsonFile, WritersAtOnceNeverShareATemporary) {
  testing::TempDir dir;
  const auto target = dir / "SYS-BIC.json";
  std::atomic<bool> torn = false;
  std::atomic<int> failed = 0;
  const auto writer = [&](char fill) {
    // Large enough that two writes into one file would interleave.
    const nlohmann::ordered_json value = {{"fill", std::string(200000, fill)}};
    for (int i = 0; i < 40; ++i)
      if (!write_json_atomic(target, value).ok) ++failed;
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  std::thread reader([&] {
    for (int i = 0; i < 200; ++i) {
      const JsonRead read = read_json_file(target);
      // Missing is fine, as the reader may run before the first write is done. A file that is
      // there but does not parse would be a half-written one.
      if (!read.missing && !read.ok) torn = true;
    }
  });
  a.join();
  b.join();
  reader.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(failed, 0);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "SYS-BIC.json") << "no temporary is left";
  }
  EXPECT_EQ(files, 1u);
}

TEST(SetAside, MovesAFileAndItsCompanionsUnderADatedName) {
  testing::TempDir dir;
  std::ofstream(dir / "launcher.db") << "zepsute";
  std::ofstream(dir / "launcher.db-wal") << "log";
  const auto when = parse_iso_local("2025-03-01T14:05:09");
  ASSERT_TRUE(when);
  // The date goes between stem and extension, and each companion keeps its suffix after the new
  // name, so the -wal file still belongs to its database. The absent -shm file is no error.
  const SetAside first = set_aside_damaged(dir / "launcher.db", *when, {"-wal", "-shm"});
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.moved_to, dir / "launcher.damaged-20250301-140509.db");
  EXPECT_FALSE(std::filesystem::exists(dir / "launcher.db"));
  EXPECT_FALSE(std::filesystem::exists(dir / "launcher.db-wal"));
  EXPECT_TRUE(std::filesystem::exists(dir / "launcher.damaged-20250301-140509.db-wal"));

  std::ofstream(dir / "launcher.db") << "znowu";
  // The same second gives the same name, so a -2 is added rather than overwriting the copy set
  // aside before.
  const SetAside second = set_aside_damaged(dir / "launcher.db", *when);
  EXPECT_EQ(second.moved_to, dir / "launcher.damaged-20250301-140509-2.db");
  EXPECT_FALSE(set_aside_damaged(dir / "none.json", *when).ok);
}

TEST(OsError, ReasonsReadInPolish) {
  // EHWPOISON stands for codes without a text of their own, which fall back to the bare number,
  // 133 on Linux.
  const std::pair<int, const char*> cases[] = {
      {ENOSPC, "brak miejsca na dysku"},   {EACCES, "brak uprawnień"},
      {ENOTDIR, "część ścieżki nie jest folderem"}, {ENAMETOOLONG, "nazwa pliku jest za długa"},
      {EHWPOISON, "błąd systemu (kod 133)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(os_error_text(code), text) << code;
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
  // The known digest ties the result to real MD5; the comparison in pieces below would pass with
  // any consistent hash.
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  Md5 md5;
  md5.update("a", 1);
  md5.update("bc", 2);
  EXPECT_EQ(md5.hex_digest(), md5_hex("abc"));
}

}  // namespace
}  // namespace zorvex
