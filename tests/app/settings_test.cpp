/*
 * Operates the settings view of a signed-in launcher as a user would and checks each change in two
 * places, the database and the widgets after the view or the whole launcher is built again.
 * Widgets are looked up by caption at each use, because rebuilding the view replaces them. Tests
 * that need a second launcher destroy the first and drain the dispatcher before starting it. The
 * last test leaves the window out and drives SettingsController directly with a fake poller.
 */
#include "launcher_fixture.h"

#include "app/layout/main_layout.h"
#include "app/settings/settings_controller.h"
#include "install/speed_limit_field.h"
#include "support/text_fit_check.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_check_box.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_switch.h"
#include "ui/shell/content_area.h"

#include <QLabel>
#include <QTest>

#include <filesystem>

namespace zorvex::testing {
namespace {

class SettingsTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    launcher = signed_in_launcher();
    launcher->nav("settings");
    settle();
  }
  void TearDown() override {
    launcher.reset();
    LauncherTest::TearDown();
  }

  template <typename Widget>
  Widget* find(const QString& text) const {
    // The first widget of that type with exactly this caption wins. A missing one is reported here
    // with its text, which tells the reader more than the null pointer that follows; pointers
    // should not be kept across reenter().
    for (auto* widget : launcher->content()->findChildren<Widget*>())
      if (widget->text() == text) return widget;
    ADD_FAILURE() << "no " << text.toStdString();
    return nullptr;
  }
  QStringList texts() const {
    QStringList all;
    for (const auto* label : launcher->content()->findChildren<QLabel*>()) all << label->text();
    return all;
  }
  // The detour through the store makes the settings view be built anew, so its widgets must take
  // their state from what was stored.
  void reenter() {
    launcher->nav("store");
    launcher->nav("settings");
    settle();
  }

  std::unique_ptr<ZorvexLauncher> launcher;
};

TEST_F(SettingsTest, TheCardsStandInOrderAndTheStatusCardAnswersFromAWorker) {
  const QStringList headings = {"🌌 Tło",           "🔄 Aktualizacje gier", "📢 Co nowego?",
                                "🎮 Discord Rich Presence", "🌐 Status",  "👤 Użytkownik",
                                "📁 Foldery",        "⬇ Pobieranie",         "🔧 Opcje"};
  // The filter keeps the order in which the labels stand in the object tree, so the one comparison
  // catches a missing, repeated or misplaced card.
  QStringList shown;
  for (const QString& text : texts())
    if (headings.contains(text)) shown << text;
  EXPECT_EQ(shown, headings);
  EXPECT_TRUE(texts().contains("Nazwa: kosmonauta"));
  EXPECT_TRUE(texts().contains("ID: 1"));
  EXPECT_TRUE(texts().contains("Status: ❌ Rozłączony"));
  EXPECT_TRUE(texts().contains("Gry w cache: 0"));

  // The health answer says the server and Discord are ready.
  ASSERT_TRUE(dispatcher->run_until([&] { return texts().contains("Serwer: 🟢 Online"); }));
  EXPECT_TRUE(texts().contains("Discord: 🟢 Gotowy"));
  // Built again, it shows what it knew at once.
  reenter();
  EXPECT_TRUE(texts().contains("Serwer: 🟢 Online"));
}

TEST_F(SettingsTest, CheckBoxesFlipTheirSettingAndShowTheirStateAgainAfterARestart) {
  const struct {
    QString text;
    std::string key;
  } boxes[] = {{"Auto aktualizacje", "auto_update"},
               {"Sync chmury", "cloud_sync"},
               {"Powiadomienia systemowe", "notifications"},
               {"Powiadomienia HTTP (polling)", "http_notifications"},
               {"Dźwięk powiadomień", "sound_notifications"}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.key);
    ui::ThemedCheckBox* check = find<ui::ThemedCheckBox>(box.text);
    ASSERT_NE(check, nullptr);
    // "1" stands for checked; another value, or none at all, has to show as an empty box.
    EXPECT_EQ(check->isChecked(), launcher->db().get_setting(box.key) == "1");
  }
  find<ui::ThemedCheckBox>("Sync chmury")->click();
  find<ui::ThemedCheckBox>("Powiadomienia systemowe")->click();
  EXPECT_EQ(launcher->db().get_setting("cloud_sync"), "0");
  EXPECT_EQ(launcher->db().get_setting("notifications"), "0");
  // The second click brings the value back to "1" while cloud_sync stays "0", which shows that
  // each box flips its own key.
  find<ui::ThemedCheckBox>("Powiadomienia systemowe")->click();
  EXPECT_EQ(launcher->db().get_setting("notifications"), "1");
  EXPECT_FALSE(find<ui::ThemedCheckBox>("Sync chmury")->isChecked());

  reenter();
  EXPECT_FALSE(find<ui::ThemedCheckBox>("Sync chmury")->isChecked());
  EXPECT_TRUE(find<ui::ThemedCheckBox>("Powiadomienia systemowe")->isChecked());

  // The switches too: the background's choice and the sounds hold across a restart.
  find<ui::ThemedSwitch>("Animowane tło (gwiazdy/mgławice)")->click();
  find<ui::ThemedSwitch>("🔊 Efekty dźwiękowe")->click();
  EXPECT_EQ(launcher->db().get_setting("background_animation"), "0");
  EXPECT_EQ(launcher->db().get_setting("sound_enabled"), "0");

  // The first window has to be gone before another is built on the same data, so that the second
  // reads its settings from the database and not from live objects.
  launcher.reset();
  settle();
  // What the first window left queued goes first, so the second start is waited for afresh.
  dispatcher->advance(60000);
  ASSERT_EQ(dispatcher->pending(), 0u);
  launcher = signed_in_launcher();
  launcher->nav("settings");
  settle();
  EXPECT_FALSE(find<ui::ThemedCheckBox>("Sync chmury")->isChecked());
  // A box that was not touched is checked as well, so a restart that simply cleared everything
  // would not pass.
  EXPECT_TRUE(find<ui::ThemedCheckBox>("Auto aktualizacje")->isChecked());
  EXPECT_FALSE(find<ui::ThemedSwitch>("Animowane tło (gwiazdy/mgławice)")->isChecked());
  EXPECT_FALSE(find<ui::ThemedSwitch>("🔊 Efekty dźwiękowe")->isChecked());
}

TEST_F(SettingsTest, TheSpeedLimitIsStoredAndPutInForceAtOnce) {
  double in_force = 0;
  // The launcher from SetUp() was started without the hooks below, so it is ended and a new one is
  // started once they are in place.
  launcher.reset();
  settle();
  dispatcher->advance(60000);
  ASSERT_EQ(dispatcher->pending(), 0u);
  download_speed_limit = {.current = [&] { return in_force; },
                                      .apply = [&](double mb) { in_force = mb; }};
  launcher = signed_in_launcher();
  launcher->nav("settings");
  settle();
  // A lambda and not a stored pointer, because reenter() replaces the field.
  const auto field = [this] { return launcher->content()->findChild<ui::SpeedLimitField*>(); };
  ASSERT_NE(field(), nullptr);
  EXPECT_EQ(field()->entry()->text(), "0");
  // The user types a decimal comma, the database stores "2.5" with a point, and the rebuilt field
  // shows the comma again. 2.5 has an exact binary form, so comparing the doubles for equality is
  // sound.
  field()->entry()->setText("2,5");
  field()->save_button()->click();
  EXPECT_EQ(in_force, 2.5);
  EXPECT_EQ(launcher->db().get_setting("download_speed_limit_mb"), "2.5");
  reenter();
  EXPECT_EQ(field()->entry()->text(), "2,5");
}

TEST_F(SettingsTest, TheGamesFolderIsCreatedWhenMissingAndShown) {
  const auto games = home.path() / "Games";
  // Starting the launcher may have made the folder already, so it is removed to leave its creation
  // to the button.
  std::filesystem::remove_all(games);
  find<ui::ThemedButton>("Otwórz folder gier")->click();
  EXPECT_TRUE(std::filesystem::is_directory(games));
  // Comparing the whole list also shows that the folder was opened once and nothing else was.
  EXPECT_EQ(opened_folders, std::vector<std::filesystem::path>{games});
  EXPECT_TRUE(find<ui::ThemedButton>("Sprawdź aktualizacje wszystkich gier")->isEnabled());
  EXPECT_TRUE(find<ui::ThemedButton>("📋 Pokaż najnowsze zmiany")->isEnabled());
}

TEST_F(SettingsTest, EveryTextIsWholeInTheSmallestWindow) {
  // The smallest size the window allows is the worst case for captions; it is shown and settled
  // first so that the layout has its real widths when the texts are measured.
  launcher->resize(ZorvexLauncher::MIN_WIDTH, ZorvexLauncher::MIN_HEIGHT);
  launcher->show();
  settle();
  EXPECT_EQ(clipped_texts(*launcher), QStringList());
}

// The poller as the settings see it.
struct FakePoller {
  int started = 0;
  int stopped = 0;
  bool running = true;
  // The hooks point back at this object, so it has to outlive the controller they are given to.
  // Start and stop also change running, so the controller sees the effect of its own calls.
  SettingsController::Poller hooks() {
    return {.running = [this] { return running; },
            .start = [this] { ++started, running = true; },
            .stop = [this] { ++stopped, running = false; }};
  }
};

TEST_F(LauncherTest, UntickingHttpNotificationsStopsThePollerAndTickingStartsANewOne) {
  Database db(home / "launcher.db");
  FakePoller poller;
  SettingsController settings({.db = db, .background = {}, .sounds = {}, .poller = poller.hooks()});
  EXPECT_TRUE(settings.shown_setting("http_notifications"));

  // The return value is the new state, not the old one: false here means the setting is now off
  // and the poller has been stopped.
  EXPECT_FALSE(settings.toggle_setting("http_notifications"));
  EXPECT_EQ(poller.stopped, 1);
  EXPECT_EQ(db.get_setting("http_notifications"), "0");
  EXPECT_TRUE(settings.toggle_setting("http_notifications"));
  EXPECT_EQ(poller.started, 1);
  EXPECT_TRUE(settings.shown_setting("http_notifications"));

  // Other keys leave the poller alone; a missing key counts as "0".
  EXPECT_TRUE(settings.toggle_setting("brand_new"));
  EXPECT_EQ(db.get_setting("brand_new"), "1");
  // One stop and one start from the steps above; a sum still at 2 means that toggling the other
  // key called neither hook.
  EXPECT_EQ(poller.started + poller.stopped, 2);
}

}  // namespace
}  // namespace zorvex::testing
