/*
 * Checks an archive's MD5 verification against files written to a temporary folder. The expected
 * digest comes from hashing the same bytes in memory, so the reading of the file in pieces is what
 * gets tested. The outcome is judged by the returned flag and by the Polish line captured from the
 * console.
 */
#include "install/archive_checksum.h"

#include "core/digest.h"
#include "install/zip_fixture.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

// The cast to unsigned char matters because std::toupper is undefined for negative values other
// than EOF.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(VerifyChecksum, ComparesWithoutCaseAndSkipsWhenNoneIsGiven) {
  testing::TempDir temp;
  // Larger than one read block, so the blocks are joined correctly.
  const std::string bytes(CHECKSUM_BLOCK_SIZE * 2 + 17, 'z');
  testing::write_file(temp / "a.zip", bytes);
  const std::string md5 = md5_hex(bytes);

  struct Case {
    nlohmann::ordered_json record;
    bool passes;
    std::string line;
  };
  // "checksum" is looked at first and "md5" is the fallback: an empty "checksum" falls through to
  // it, but a wrong one fails even though "md5" is right. With neither, the check is skipped and
  // passes.
  const std::vector<Case> cases = {
      {{{"checksum", upper(md5)}}, true, "✅ Checksum prawidłowy: " + md5.substr(0, 8) + "..."},
      {{{"md5", md5}}, true, "✅ Checksum prawidłowy: "},
      {{{"checksum", ""}, {"md5", md5}}, true, "✅ Checksum prawidłowy: "},
      {{{"checksum", std::string(32, '0')}, {"md5", md5}},
       false,
       "❌ Błąd checksum!\n  Oczekiwany: " + std::string(32, '0') + "\n  Otrzymany: " + md5},
      {nlohmann::ordered_json::object(), true, "ℹ️ Brak checksum - pomijam weryfikację"},
  };
  for (const Case& c : cases) {
    testing::ConsoleCapture console;
    EXPECT_EQ(verify_checksum(temp / "a.zip", GameRecord(c.record)), c.passes) << c.record;
    EXPECT_TRUE(console.contains(c.line)) << console.joined();
  }
}

TEST(FileMd5, EveryByteCountsInOrderAcrossReadsAndBlocks) {
  testing::TempDir temp;
  // Bytes that differ from place to place, so a piece hashed twice, skipped or out of order
  // changes the digest; sizes around the read and block edges.
  const std::size_t sizes[] = {0,
                               1,
                               CHECKSUM_READ_SIZE - 1,
                               CHECKSUM_READ_SIZE,
                               CHECKSUM_READ_SIZE + 1,
                               CHECKSUM_BLOCK_SIZE,
                               CHECKSUM_BLOCK_SIZE + 1,
                               2 * CHECKSUM_BLOCK_SIZE + CHECKSUM_READ_SIZE + 3};
  for (const std::size_t size : sizes) {
    std::string bytes(size, '\0');
    // The shift brings the product's middle bits into the byte, so neighbours differ: the first
    // three bytes are 0, 187 and 119.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    testing::write_file(temp / "a.zip", bytes);
    std::string error;
    EXPECT_EQ(file_md5(temp / "a.zip", error), md5_hex(bytes)) << size;
    EXPECT_EQ(error, "") << size;
  }
}

TEST(VerifyChecksum, AnUnreadableFilePassesWithAWarning) {
  testing::ConsoleCapture console;
  // A file that can't be read is no proof of damage, so the answer is true and only the console
  // tells of it.
  EXPECT_TRUE(
      verify_checksum("/nonexistent/a.zip", GameRecord(nlohmann::ordered_json{{"md5", "abc"}})));
  EXPECT_TRUE(console.contains("⚠️ Błąd weryfikacji: "));
}

}  // namespace
}  // namespace zorvex
