/*
 * Checks script_progress, which maps a script's own percentage onto 30 to 90, the update's share
 * for the script.
 */
#include "updates/script_progress.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

TEST(ScriptProgressTest, TheNumberBeforeTheFirstPercentSignMovesTheUpdate) {
  // The result is 30 + n * 60 / 100 in whole numbers: 7% gives 34. The word before the sign must
  // be an integer.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"Pobieranie 20%", 42},
      {"Kopiowanie 45%", 57},
      {"Instalacja 100%", 90},
      {"0% gotowe", 30},
      {"  Pobieranie   7 %  ", 34},
      {"Etap 2: 50% (krok 3%)", 60},
      {"Postęp:50%", std::nullopt},
      {"Pobieranie 20.5%", std::nullopt},
      {"%", std::nullopt},
      {"Pobieranie", std::nullopt},
      // Out of range is held to it, never thrown.
      {"Pobieranie 250%", 90},
      {"Pobieranie -5%", 30},
      {"Pobieranie 99999999999999999999999%", std::nullopt},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(script_progress(line), expected) << line;
}

}  // namespace
}  // namespace zorvex
