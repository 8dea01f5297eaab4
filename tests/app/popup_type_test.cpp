#include "app/notifications/popup_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvex {
namespace {

TEST(PopupToastType, TheFirstListedWordInTheLowerCasedTitleChoosesTheType) {
  struct Case {
    const char* title;
    const char* type;
  };
  const std::vector<Case> cases = {
      {"🎮 Nowa gra!", "game"},
      {"💬 Nowa wiadomość!", "info"},
      {"🔄 Aktualizacja gry!", "update"},
      {"❌ BŁĄD", "error"},                 // Polish capitals lower-cased too
      {"Błąd aktualizacji gry", "error"},  // the earlier word wins
      {"✅ Sukces", "success"},
      {"👥 Nowy znajomy", "friend"},
      {"Game over", "game"},
      {"", "info"},
  };
  for (const Case& c : cases) EXPECT_EQ(popup_toast_type(c.title), c.type) << c.title;
}

}  // namespace
}  // namespace zorvex
