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
  EXPECT_EQ(utf8_code_points("Łó🎮\xff"), U"Łó🎮\xff");
}

}  // namespace
}  // namespace zorvex
