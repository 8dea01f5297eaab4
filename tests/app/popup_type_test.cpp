#include "app/notifications/popup_type.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zorvex {
namespace {

TEST(PopupTypeTest, TheFirstWordOfTheListThatTheTitleContainsGivesTheType) {
  const struct {
    std::string_view title;
    std::string_view type;
  } cases[] = {
      {"🎮 Nowa gra!", "game"},
      {"💬 Nowa wiadomość!", "info"},
      {"❌ BŁĄD pobierania", "error"},  // Polish capitals are lowered too
      {"Error", "error"},
      {"✅ Sukces", "success"},
      {"👥 Nowy znajomy", "friend"},
      {"🔄 Aktualizacja dostępna", "update"},
      {"Game update", "game"},             // "game" comes before "update" in the list
      {"Błąd aktualizacji gry", "error"},  // and "błąd" before both
      {"Program", "game"},                 // a word inside a word counts
      {"", "info"},
  };
  for (const auto& c : cases) EXPECT_EQ(popup_toast_type(c.title), c.type) << c.title;
}

}  // namespace
}  // namespace zorvex
