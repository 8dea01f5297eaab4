#include "launcher_fixture.h"

#include "client/shared_state.h"
#include "social/http_notification_manager.h"
#include "storage/database.h"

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
      return poller;
    };
  }
  void TearDown() override {
    launcher.reset();
    LauncherTest::TearDown();
  }
  void setting(const char* value) { Database(home.path() / "launcher.db").set_setting("http_notifications", value); }

  std::vector<std::shared_ptr<HTTPNotificationManager>> made;
  std::unique_ptr<ZorvexLauncher> launcher;
};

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

}  // namespace
}  // namespace zorvex::testing
