/*
 * Drives the main window's friends page against a scripted social server and checks what the page
 * shows, when its view exists and when the social client polls. The fixture builds a real
 * SocialManager on that server and hands it to the launcher through the base fixture's `social`
 * pointer. The tests navigate, run the dispatcher until the friends have arrived, and call
 * settle() so that deferred deletions are done before they look at the widgets again.
 */
#include "launcher_fixture.h"

#include "app/layout/header_bar.h"
#include "app/layout/main_layout.h"
#include "app/social/friends_page.h"
#include "client/shared_state.h"
#include "social/chat_file_lock.h"
#include "social/group_chat_manager.h"
#include "social/social_server.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"
#include "ui/shell/content_area.h"
#include "ui/social/chat_view.h"
#include "ui/social/group_chat_view.h"
#include "ui/social/group_members_window.h"
#include "ui/social/friends_view.h"

namespace zorvex::testing {
namespace {

class FriendsPageTest : public LauncherTest {
 protected:
  // The order matters: the base SetUp() installs the dispatcher and the HTTPS server that
  // signed_in_launcher() needs, and `social` must be set by then because make_launcher() reads it.
  void SetUp() override {
    social_server.answer("GET /api/friends/kosmonauta",
                         {200, R"({"friends": [{"username": "ola"}], "pendingInvites": []})"});
    SocialManager::Options options;
    options.api_url = social_server.origin();
    options.username = current_username;
    options.cache_dir = home / "cache";
    social_client = std::make_unique<SocialManager>(file_lock, options);
    social = social_client.get();
    LauncherTest::SetUp();
    launcher = signed_in_launcher();
  }
  // The launcher goes first because it was given a raw pointer to the social client, which is
  // therefore destroyed last.
  void TearDown() override {
    launcher.reset();
    LauncherTest::TearDown();
    social_client.reset();
  }

  QString header() const { return launcher->main_layout()->header()->title()->text(); }

  SocialServer social_server;
  ChatFileLock file_lock;
  std::unique_ptr<SocialManager> social_client;
  std::unique_ptr<ZorvexLauncher> launcher;
};

TEST_F(FriendsPageTest, TheFriendsPageIsBuiltAfreshAndItsViewStopsTheSocialLoopWhenLeft) {
  launcher->nav("friends");
  EXPECT_EQ(header(), "👥 Znajomi");
  FriendsView* first = launcher->friends_view();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(dispatcher->run_until([&] { return first->counter()->text() == "(1 znajomych)"; }));
  EXPECT_TRUE(social_client->is_running());

  launcher->refresh_current_view();  // Ctrl+R
  // Read before the dispatcher runs again, while the text of the refresh in progress is still
  // there.
  EXPECT_EQ(first->status_line()->text(), "🔄 Odświeżanie...");

  launcher->nav("store");
  settle();
  EXPECT_EQ(launcher->friends_view(), nullptr);
  EXPECT_FALSE(social_client->is_running());

  // A group chat asked for away from the friends page comes back to a new friends page.
  launcher->open_group_chat("g1", "Ekipa");
  EXPECT_EQ(launcher->current_view(), "friends");
  EXPECT_NE(launcher->friends_view(), nullptr);
  EXPECT_TRUE(console.contains("📱 Otwieranie czatu grupowego: Ekipa"));
}

TEST_F(FriendsPageTest, AFriendCardOpensTheChatAndAGroupTheGroupChatOfTheWindow) {
  launcher->nav("friends");
  FriendsView* friends = launcher->friends_view();
  ASSERT_NE(friends, nullptr);
  ASSERT_TRUE(dispatcher->run_until([&] { return friends->counter()->text() == "(1 znajomych)"; }));
  settle();
  // The loop may read further buttons after the click has changed the page, so the old view's
  // widgets have to live until settle().
  for (auto* button : friends->friends_list()->findChildren<ui::ThemedButton*>())
    if (button->text() == "💬") button->click();
  EXPECT_EQ(launcher->current_view(), "chat");
  EXPECT_EQ(header(), "💬 Czat z ola");
  settle();
  EXPECT_NE(launcher->content()->findChild<ui::ChatView*>(), nullptr);
  EXPECT_EQ(launcher->friends_view(), nullptr);

  launcher->nav("friends");
  // Asked for on the friends page, the group chat opens at once; the test above makes the same
  // call from the store and lands on the friends page.
  launcher->open_group_chat("g1", "Ekipa");
  EXPECT_EQ(launcher->current_view(), "group_chat");
  settle();
  EXPECT_NE(launcher->content()->findChild<ui::GroupChatView*>(), nullptr);
  launcher->show_friends_after_chat();
  EXPECT_EQ(launcher->current_view(), "friends");
  EXPECT_NE(launcher->friends_view(), nullptr);
}

TEST_F(FriendsPageTest, WithoutASignedInUserTheFriendsPageSaysSoAndTheStoreShows) {
  // The window was built for a signed-in user, so nav() itself has to notice that there is none
  // now.
  set_current_user(std::nullopt);
  launcher->nav("friends");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().title, "Błąd");
  EXPECT_EQ(dialogs.back().text, "Zaloguj się");
  EXPECT_EQ(launcher->current_view(), "store");
  EXPECT_EQ(launcher->friends_view(), nullptr);
}

}  // namespace
}  // namespace zorvex::testing
