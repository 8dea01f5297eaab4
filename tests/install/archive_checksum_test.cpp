#include "install/archive_checksum.h"

#include "core/digest.h"
#include "install/zip_fixture.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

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

TEST(VerifyChecksum, AnUnreadableFilePassesWithAWarning) {
  testing::ConsoleCapture console;
  EXPECT_TRUE(
      verify_checksum("/nonexistent/a.zip", GameRecord(nlohmann::ordered_json{{"md5", "abc"}})));
  EXPECT_TRUE(console.contains("⚠️ Błąd weryfikacji: "));
}

}  // namespace
}  // namespace zorvex
