/*
 * Checks the console output of the banner in three situations: plain text, coloured text and a
 * font that cannot be used. Each case captures the console before calling `show_banner` and
 * compares what was printed with the expected text.
 */
#include "app/console_banner.h"

#include "app/figlet_program.h"
#include "core/version.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zorvex {
namespace {

// The character takes several bytes in UTF-8, so it is appended as a string 50 times; the fill
// constructor of std::string repeats a single char only.
std::string rule() {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "═";
  return text;
}

TEST(ConsoleBanner, PrintsTheSlantNameAndTheVersionBetweenRules) {
  testing::ConsoleCapture console;
  ConsoleBanner(ConsoleBanner::FONT_PATH, false).show_banner();
  std::vector<std::string> expected = testing::SLANT_ZORVEX_ROWS;
  expected.insert(expected.end(), {rule(), "Wersja: " + std::string(VERSION), rule()});
  EXPECT_EQ(console.lines(), expected);
}

TEST(ConsoleBanner, ColoursEachPartForATerminal) {
  testing::ConsoleCapture console;
  ConsoleBanner(ConsoleBanner::FONT_PATH, true).show_banner();
  const auto lines = console.lines();
  // Six font rows, a rule, the version and a rule make 9. The assertion ends the test before a
  // shorter result is indexed.
  ASSERT_EQ(lines.size(), 9u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(lines[i], "\x1b[36m" + testing::SLANT_ZORVEX_ROWS[i] + "\x1b[0m");
  EXPECT_EQ(lines[6], "\x1b[32m" + rule() + "\x1b[0m");
  EXPECT_EQ(lines[7], "\x1b[37mWersja: " + std::string(VERSION) + "\x1b[0m");
  EXPECT_EQ(lines[8], lines[6]);
}

TEST(ConsoleBanner, PrintsThePlainFrameWithoutAUsableFont) {
  testing::TempDir dir;
  std::ofstream(dir / "broken.flf") << "not a font\n";
  // An absent file, a directory and a file with a wrong header must all give the same frame,
  // without colour codes although colour is on.
  for (const auto& path : {dir / "missing.flf", dir.path(), dir / "broken.flf"}) {
    testing::ConsoleCapture console;
    ConsoleBanner(path, true).show_banner();
    EXPECT_EQ(console.joined(),
              "\n========================================\n"
              "         ZORVEX LAUNCHER\n"
              "            v" + std::string(VERSION) + "\n"
              "========================================\n\n")
        << path;
  }
}

}  // namespace
}  // namespace zorvex
