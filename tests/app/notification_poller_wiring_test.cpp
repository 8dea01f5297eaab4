#include "launcher_fixture.h"

#include "client/shared_state.h"
#include "content/sound_pack.h"
#include "media/sound_manager.h"
#include "social/http_notification_manager.h"
#include "storage/database.h"
#include "support/eventually.h"

#include <SDL_mixer.h>

#include <fstream>

namespace zorvex::testing {
namespace {

// The window's poller: made with the services when the setting is on, stopped before the
// stored sign-in goes at logout, and made anew when the setting is ticked again.
class NotificationPollerWiringTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    make_notification_poller = [this](NotificationHost& host, std::weak_ptr<const void> guard) {
      auto poller = std::make_shared<HTTPNotificationManager>(HTTPNotificationManager::Options{
          .api_url = server.origin(),
          .username = [] { return current_username(); },
          .db_path = home.path() / "launcher.db",
          .host = &host,
          .host_guard = std::move(guard),
          .start_thread = false});
      made.push_back(poller);
      poller_host = &host;
      return poller;
    };
  }
  void TearDown() override {
    launcher.reset();
    LauncherTest::TearDown();
  }
  void setting(const char* value) { Database(home.path() / "launcher.db").set_setting("http_notifications", value); }

  std::vector<std::shared_ptr<HTTPNotificationManager>> made;
  NotificationHost* poller_host = nullptr;  // what the window gave its poller
  std::unique_ptr<ZorvexLauncher> launcher;
};

// Channels that finished playing, counted on the mixer's own thread.
std::atomic<int> finished_sounds{0};
void on_channel_finished(int) { ++finished_sounds; }

// Asks for the poller's sound and tells whether one played: one that did finishes a channel
// soon, one that did not leaves every channel idle.
bool sound_plays(NotificationHost& host) {
  EXPECT_TRUE(eventually([] { return Mix_Playing(-1) == 0; }));
  const int before = finished_sounds;
  host.play_notification_sound();
  if (Mix_Playing(-1) == 0 && finished_sounds == before) return false;
  return eventually([&] { return finished_sounds > before; });
}

TEST_F(NotificationPollerWiringTest, MadeWithTheServicesWhenSwitchedOnAndStoppedAtLogout) {
  setting("1");
  launcher = signed_in_launcher();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(launcher->http_notification_manager(), made[0].get());
  EXPECT_TRUE(made[0]->running());

  account.stored_user.reset();
  launcher->logout();
  EXPECT_FALSE(made[0]->running());
  EXPECT_EQ(launcher->http_notification_manager(), nullptr);
  EXPECT_EQ(account.cleared, 1);
}

TEST_F(NotificationPollerWiringTest, SwitchedOffThereIsNoneAndTheSettingStartsAndStopsIt) {
  setting("0");
  launcher = signed_in_launcher();
  EXPECT_TRUE(made.empty());
  launcher->toggle_setting("http_notifications");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0]->running());
  launcher->toggle_setting("http_notifications");
  EXPECT_FALSE(made[0]->running());
  EXPECT_EQ(launcher->http_notification_manager(), nullptr);
  launcher->toggle_setting("http_notifications");
  EXPECT_EQ(made.size(), 2u) << "a stopped poller is not restarted";
}

TEST_F(NotificationPollerWiringTest, ThePollersSoundIsThePacksNotificationWhileSoundsAreOn) {
  // Every file of the pack is there, so nothing is fetched, but only the notification is a sound.
  const auto effects = home.path() / "effects";
  std::filesystem::create_directories(effects);
  for (const char* name : devserver::SOUND_PACK_NAMES)
    std::ofstream(effects / name, std::ios::binary)
        << (name == std::string("notification.mp3") ? devserver::silent_mp3(4) : "to nie dźwięk");
  make_sound_manager = [this] {
    return std::make_unique<SoundManager>(SoundManager::Options{home.path(), server.origin() + "/brak.zip"});
  };
  setting("1");
  Database(home.path() / "launcher.db").set_setting("show_greeting", "0");
  for (const char* sound_enabled : {"1", "0"}) {
    SCOPED_TRACE(sound_enabled);
    Database(home.path() / "launcher.db").set_setting("sound_enabled", sound_enabled);
    account.stored_user = user();
    launcher = make_launcher();
    ASSERT_NE(launcher->sound_manager(), nullptr);
    ASSERT_TRUE(dispatcher->run_until([&] {
      if (poller_host == nullptr) dispatcher->advance(SessionFlow::SHOW_AFTER_SIGN_IN_MS);
      return poller_host != nullptr;
    }));
    ASSERT_TRUE(launcher->sound_manager()->mixer_open());
    Mix_ChannelFinished(on_channel_finished);
    EXPECT_EQ(sound_plays(*poller_host), sound_enabled == std::string("1"));
    launcher.reset();
    poller_host = nullptr;
    settle();
  }
}

}  // namespace
}  // namespace zorvex::testing
