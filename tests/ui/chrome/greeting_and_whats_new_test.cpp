/*
 * Checks two windows that open centred over a parent: a greeting chosen by the hour and a list of
 * changes built from a JSON entry. Labels and buttons are looked up by their exact visible text,
 * so the tests depend on what a user reads rather than on the widgets' structure. A window that
 * closes also deletes itself, so the tests follow such windows through a QPointer and wait for it
 * to become null.
 */
#include "core/json_file.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/chrome/greeting_popup.h"
#include "ui/chrome/what_new_widget.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvex::ui {
namespace {

using Json = nlohmann::ordered_json;

// Hidden labels are included too, because findChildren() does not look at visibility.
QStringList label_texts(const QWidget& window) {
  QStringList texts;
  for (const auto* label : window.findChildren<ThemedLabel*>()) texts << label->text();
  return texts;
}

// Compares the whole text, emoji included, and returns the first match or null, so a test should
// assert the result before using it.
ThemedLabel* label_with(const QWidget& window, const QString& text) {
  for (auto* label : window.findChildren<ThemedLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

ThemedButton* button(const QWidget& window, const QString& text) {
  for (auto* b : window.findChildren<ThemedButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST(Greeting, TheHourChoosesTheGreeting) {
  struct Case {
    int hour;
    const char* emoji;
    const char* text;
  };
  // 05:59 is still hour 5.
  for (const Case& c : std::vector<Case>{{5, "🌃", "Spóźniona godzinka?"},
                                         {6, "🌅", "Dzień dobry!"},
                                         {11, "🌅", "Dzień dobry!"},
                                         {12, "☀️", "Witaj w Zorvex Launcher!"},
                                         {18, "🌙", "Dobry wieczór!"},
                                         {21, "🌙", "Dobry wieczór!"},
                                         {22, "🌃", "Spóźniona godzinka?"},
                                         {0, "🌃", "Spóźniona godzinka?"}}) {
    SCOPED_TRACE(c.hour);
    EXPECT_EQ(greeting_for_hour(c.hour).emoji, c.emoji);
    EXPECT_EQ(greeting_for_hour(c.hour).text, c.text);
  }
}

TEST(Greeting, GreetsByNameChimesAndClosesItselfOrNeverComesBack) {
  QWidget parent;
  // The odd sizes show how the centre is rounded: 1201 / 2 gives 600 and 801 / 2 gives 400.
  parent.setGeometry(100, 50, 1201, 801);
  std::vector<std::string> sounds;
  int never_again = 0;
  // Builds fresh options for each popup; the callbacks refer to the locals above, so those must
  // outlive the popups.
  const auto options = [&](int close_after_ms) {
    return GreetingPopup::Options{.play = [&](std::string_view a) { sounds.emplace_back(a); },
                                  .never_again = [&] { ++never_again; throw std::runtime_error("dysk pełny"); },
                                  .hour = 9,
                                  .close_after_ms = close_after_ms};
  };

  QPointer<GreetingPopup> greeting = new GreetingPopup(&parent, QString("kosmonauta"), options(1));
  greeting->show();
  EXPECT_EQ(greeting->windowTitle(), "Witaj w Zorvex Launcher!");
  // The popup's centre lies on the parent's: half of a 420 by 220 window is taken off, which gives
  // (490, 340).
  EXPECT_EQ(greeting->pos(), QPoint(100 + 600 - 210, 50 + 400 - 110));
  EXPECT_TRUE(label_texts(*greeting).contains("Dzień dobry!"));
  EXPECT_TRUE(label_texts(*greeting).contains("Miło Cię widzieć, kosmonauta!"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return greeting.isNull(); }, 5000));
  // Closing by the timer plays "click" as well, without any button being pressed.
  EXPECT_EQ(sounds, (std::vector<std::string>{"notification", "click"}));

  greeting = new GreetingPopup(&parent, std::nullopt, options(GreetingPopup::CLOSE_AFTER_MS));
  greeting->show();
  // Without a name the greeting falls back to a general form of address.
  EXPECT_TRUE(label_texts(*greeting).contains("Miło Cię widzieć, Graczu!"));
  greeting->grab().save(testing::picture_file("greeting.png"));
  button(*greeting, "🔕 Nie pokazuj więcej")->click();
  EXPECT_EQ(never_again, 1);  // its failure does not keep the window open
  EXPECT_TRUE(QTest::qWaitFor([&] { return greeting.isNull(); }, 5000));
  // Two sounds for each popup, one on opening and one on closing, make four.
  EXPECT_EQ(sounds.size(), 4u);
}

TEST(Greeting, EveryGreetingIsShownWhole) {
  // One hour from each of the four greetings.
  for (const int hour : {3, 9, 14, 20}) {
    SCOPED_TRACE(hour);
    // This popup lives on the stack, so its closing time is set far beyond the length of the
    // check.
    GreetingPopup greeting(nullptr, QString("kosmonauta"), {.hour = hour, .close_after_ms = 60'000});
    greeting.show();
    EXPECT_EQ(testing::clipped_texts(greeting), QStringList());
  }
}

class WhatNewTest : public ::testing::Test {
 protected:
  WhatNewTest() { parent.setGeometry(200, 500, 1200, 800); }

  // Hands out a raw pointer: one test lets the window delete itself on closing, the other deletes
  // it by hand.
  WhatNewWidget* open(const std::string& version, const Json& entry) {
    auto* window = new WhatNewWidget(&parent, version, entry,
                                     {.read_file = home / "whatsnew_read.json", .open_website = [this] { ++websites; }});
    window->show();
    return window;
  }

  testing::TempDir home;
  QWidget parent;
  int websites = 0;
};

TEST_F(WhatNewTest, ANewerEntryShowsItsChangesUnderTheRunningVersionsTitle) {
  // The entry is newer than the running 11.3.6, which separates the two: the window title uses the
  // running version, the heading the entry's. The second change has only a type, to show what
  // replaces an absent title.
  const Json entry = Json::parse(R"({"version": "12.0.0", "release_date": "2024-03-05T10:00:00Z",
    "changes": [{"type": "new", "title": "Radio", "description": "Stacje z całego świata"},
                {"type": "docs"}]})");
  WhatNewWidget* window = open("11.3.6", entry);
  EXPECT_EQ(window->windowTitle(), "Co nowego w Zorvex Launcher 11.3.6");
  // Centred as a 650 by 800 window: 200 + 600 - 325 = 475 and 500 + 400 - 400 = 500.
  EXPECT_EQ(window->pos(), QPoint(200 + 600 - 325, 500 + 400 - 400));
  const QStringList texts = label_texts(*window);
  EXPECT_TRUE(texts.contains("Wersja 12.0.0"));
  EXPECT_TRUE(texts.contains("📅 Data wydania: 05.03.2024"));
  EXPECT_TRUE(texts.contains("🆕 Radio"));
  EXPECT_TRUE(texts.contains("Stacje z całego świata"));
  ASSERT_TRUE(label_with(*window, "📌 Zmiana"));
  // A change of type "docs" without a title gets the general pin and word, in the plain text
  // colour rather than a colour of its own.
  EXPECT_EQ(label_with(*window, "📌 Zmiana")->label_style().text_color, COLORS["text"]);
  EXPECT_EQ(label_with(*window, "🆕 Radio")->label_style().text_color, COLORS["success"]);
  window->grab().save(testing::picture_file("whats_new.png"));

  ASSERT_TRUE(button(*window, "📋 Pokaż aktualizację"));
  button(*window, "📋 Pokaż aktualizację")->click();
  // The button makes the first card flash. Seeing accent2 first and the card colour second proves
  // both the change and the return.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->first_change()->frame_style().fill == COLORS["accent2"]; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->first_change()->frame_style().fill == COLORS["card"]; }, 5000));

  button(*window, "🌐 Otwórz stronę aktualizacji")->click();
  EXPECT_EQ(websites, 1);
  EXPECT_TRUE(window->isVisible());
  // Taken before the click, because the window deletes itself and the plain pointer must not be
  // used afterwards.
  QPointer<WhatNewWidget> gone = window;
  button(*window, "✅ Rozpocznij przygodę!")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
}

TEST_F(WhatNewTest, TheFallbackShowsTheNoChangesCardAndIsRecordedOnce) {
  const Json fallback = whats_new_fallback("11.3.6", std::chrono::system_clock::now());
  // The same version is opened twice, so that a second opening would reveal a duplicate record.
  for (int opening = 0; opening < 2; ++opening) {
    WhatNewWidget* window = open("11.3.6", fallback);
    const QStringList texts = label_texts(*window);
    EXPECT_TRUE(texts.contains("✨ Brak widocznych zmian"));
    EXPECT_TRUE(texts.contains("To tylko aktualizacja stabilizacyjna"));
    EXPECT_TRUE(texts.contains("📅 Data wydania: " + QDate::currentDate().toString("dd.MM.yyyy")));
    // An entry without changes has no card to point at, so the button is absent.
    EXPECT_EQ(button(*window, "📋 Pokaż aktualizację"), nullptr);
    delete window;
  }
  const JsonRead read = read_json_file(home / "whatsnew_read.json");
  // Two openings leave a single record of the version.
  EXPECT_EQ(read.value["read_versions"], Json::array({"11.3.6"}));

  // A release date that is not a date drops the whole date line instead of printing the raw word.
  WhatNewWidget* window = open("11.3.6", Json::parse(R"({"version": "11.3.6", "release_date": "Nieznana", "changes": []})"));
  for (const QString& text : label_texts(*window)) EXPECT_FALSE(text.startsWith("📅")) << text.toStdString();
  delete window;
}

}  // namespace
}  // namespace zorvex::ui
