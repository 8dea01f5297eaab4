// The main window's greeting after the first main interface, and its what's-new window.
#include "core/json_file.h"
#include "core/version.h"
#include "storage/database.h"
#include "launcher_fixture.h"
#include "ui/chrome/greeting_popup.h"
#include "ui/chrome/what_new_widget.h"
#include "ui/kit/themed_label.h"
#include "ui/run_posts.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace zorvex::testing {
namespace {

// Finds the visible top-level windows of one type. Closed windows may exist until their deferred
// deletion, so the visibility test leaves them out. The pointers do not keep a window alive: ask
// again after anything that may close one.
template <typename Window>
std::vector<Window*> open_windows() {
  std::vector<Window*> found;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Window*>(top); window && window->isVisible()) found.push_back(window);
  return found;
}

QStringList label_texts(const QWidget& window) {
  QStringList texts;
  for (const auto* label : window.findChildren<ui::ThemedLabel*>()) texts << label->text();
  return texts;
}

using GreetingTest = LauncherTest;
using WhatsNewTest = LauncherTest;

TEST_F(GreetingTest, GreetsOnce500MsAfterTheFirstMainInterface) {
  auto launcher = signed_in_launcher();  // the main interface came at 0 ms, the window at 100 ms
  EXPECT_TRUE(open_windows<ui::GreetingPopup>().empty());
  // signed_in_launcher() has already let the first 100 ms pass. With the greeting due at 500 ms
  // this step is 399 ms long and ends at 499, so the single millisecond below is the one that
  // brings the greeting.
  dispatcher->advance(ZorvexLauncher::GREETING_DELAY_MS - SessionFlow::SHOW_AFTER_SIGN_IN_MS - 1);
  EXPECT_TRUE(open_windows<ui::GreetingPopup>().empty());
  dispatcher->advance(1);
  ASSERT_EQ(open_windows<ui::GreetingPopup>().size(), 1u);
  EXPECT_TRUE(label_texts(*open_windows<ui::GreetingPopup>()[0]).contains("Miło Cię widzieć, kosmonauta!"));
  for (auto* button : open_windows<ui::GreetingPopup>()[0]->findChildren<QPushButton*>())
    if (button->text() == "🔕 Nie pokazuj więcej") button->click();
  settle();
  EXPECT_TRUE(open_windows<ui::GreetingPopup>().empty());
  EXPECT_EQ(launcher->db().get_setting("show_greeting"), "0");

  // A second main interface in the same run (after a sign-in again) greets no more.
  launcher->show_main_interface();
  dispatcher->advance(ZorvexLauncher::GREETING_DELAY_MS);
  EXPECT_TRUE(open_windows<ui::GreetingPopup>().empty());
}

TEST_F(GreetingTest, NoGreetingOnceSwitchedOff) {
  // Written through a database object of its own before the launcher exists, so it is the stored
  // setting that keeps the greeting away.
  Database(Paths::under(home.path()).db_path).set_setting("show_greeting", "0");
  auto launcher = signed_in_launcher();
  dispatcher->advance(ZorvexLauncher::GREETING_DELAY_MS);
  EXPECT_TRUE(open_windows<ui::GreetingPopup>().empty());
}

TEST_F(WhatsNewTest, TheRunningVersionsEntryOrTheFallbackInOneWindowAtATime) {
  auto launcher = signed_in_launcher();
  const std::string version(VERSION);
  // The entry carries the running VERSION because the window shows the entry of that version; a
  // fixed number would stop matching at the next release.
  whats_new_answer = nlohmann::ordered_json{
      {"success", true},
      {"entries", {{{"version", version}, {"changes", {{{"type", "fixed"}, {"title", "Szybsze pobieranie"}}}}}}}}
                         .dump();
  launcher->check_and_show_whats_new();
  launcher->check_and_show_whats_new();  // while the first fetch runs
  // The answer is fetched outside the test's thread, so posts are run until the window is there.
  ASSERT_TRUE(run_posts_until(*dispatcher, [] { return !open_windows<ui::WhatNewWidget>().empty(); }));
  launcher->check_and_show_whats_new();  // raises the open one
  dispatcher->run_due();
  // Three requests, one window: the second came during the fetch and the third found the window
  // open.
  ASSERT_EQ(open_windows<ui::WhatNewWidget>().size(), 1u);
  ui::WhatNewWidget* window = open_windows<ui::WhatNewWidget>()[0];
  EXPECT_TRUE(label_texts(*window).contains("🔧 Szybsze pobieranie"));
  EXPECT_FALSE(launcher->whats_new().fetching());
  launcher->_on_whatsnew_close();
  settle();
  EXPECT_TRUE(open_windows<ui::WhatNewWidget>().empty());

  // With the server failing the window still opens, with the fallback entry.
  whats_new_answer.clear();
  launcher->check_and_show_whats_new();
  ASSERT_TRUE(run_posts_until(*dispatcher, [] { return !open_windows<ui::WhatNewWidget>().empty(); }));
  window = open_windows<ui::WhatNewWidget>()[0];
  EXPECT_EQ(window->windowTitle(), QString::fromStdString("Co nowego w Zorvex Launcher " + version));
  EXPECT_TRUE(label_texts(*window).contains("✨ Brak widocznych zmian"));
  // An empty answer makes the fixture's server reply 503, which the launcher reports before it
  // falls back.
  EXPECT_TRUE(console.contains("⚠️ Błąd API: 503"));
  const JsonRead read = read_json_file(home / "whatsnew_read.json");
  // The window has opened twice for this version, yet the version stands in the list once.
  EXPECT_EQ(read.value["read_versions"], nlohmann::ordered_json::array({version}));
}

}  // namespace
}  // namespace zorvex::testing
