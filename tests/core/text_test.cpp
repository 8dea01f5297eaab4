/*
 * Runs the UTF-8 text helpers over Polish letters, other scripts, emoji and malformed bytes and
 * compares each result with an exact literal, so a helper that splits a character or alters a bad
 * byte fails.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

TEST(Text, LowerCaseCoversPolishAndKeepsTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"WITCH", "witch"},
      {"ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "zażółć gęślą jaźń"},
      {"Ÿ ÀÉ Ω Ж", "ÿ àé ω ж"},
      {"🎮 Gra 3", "🎮 gra 3"},
      {"\xff\xfe", "\xff\xfe"},  // malformed bytes pass through
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lower(in), out) << in;
}

TEST(Text, TrimAndLength) {
  EXPECT_EQ(trim("  wi \t\n"), "wi");
  EXPECT_EQ(trim(" \n "), "");
  EXPECT_EQ(utf8_length("Łódź"), 4u);
  // The malformed byte 0xFF comes out as one code point of the same value: in a U literal, \xff is
  // the single unit U+00FF.
  EXPECT_EQ(utf8_code_points("Łó🎮\xff"), U"Łó🎮\xff");
  // The limit counts code points, not bytes: the five kept here take 11 bytes.
  EXPECT_EQ(utf8_prefix("Łódź🎮abc", 5), "Łódź🎮");
  EXPECT_EQ(utf8_prefix("ab", 16), "ab");
  EXPECT_EQ(utf8_prefix("", 3), "");
}

TEST(Text, BidiControlsAreDroppedAndEverythingElseKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"\u202Eexe.live", "exe.live"},
      {"a\u200Eb\u200Fc\u061Cd", "abcd"},
      {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069x", "x"},
      {"Łódź – “cytat” … ✅", "Łódź – “cytat” … ✅"},  // other E2 80 / E2 9C characters stay
      {"\xE2\x80", "\xE2\x80"},                     // a cut-off sequence stays as it is
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(without_bidi_controls(in), out) << in;
}

}  // namespace
}  // namespace zorvex
