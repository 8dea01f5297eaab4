/*
 * Drives the moves between the friends page, a direct chat and a group chat. The first three tests
 * use a whole signed-in launcher whose SocialManager talks to a local SocialServer; the last one
 * builds a SocialHandOver of its own on the launcher's navigator, with factories that return
 * FakeChat. View names and headers change during the call itself, while widgets come and go with
 * the event loop, hence the settle() calls before widgets are looked up or expected to be gone.
 */
#include "launcher_fixture.h"

#include "app/layout/header_bar.h"
#include "app/layout/main_layout.h"
#include "app/social/friends_page.h"
#include "app/social/social_hand_over.h"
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

#include <stdexcept>

namespace zorvex::testing {
namespace {

// A conversation as the hand-over sees it: it records how it was made and can go back.
class FakeChat : public RecordingView {
 public:
  // Keeps the hand-over's way back in a public member, so a test can call it as a conversation's
  // back button would.
  FakeChat(QString title, std::function<void()> back)
      : RecordingView(std::move(title)), back(std::move(back)) {}
  std::function<void()> back;
};

class SocialHandOverTest : public LauncherTest {
 protected:
  void SetUp() override {
    // One friend and no invites: the "(1 znajomych)" that the tests wait for comes from this
    // answer, so a second friend here would make them time out.
    social_server.answer("GET /api/friends/kosmonauta",
                         {200, R"({"friends": [{"username": "ola"}], "pendingInvites": []})"});
    SocialManager::Options options;
    options.api_url = social_server.origin();
    // The function itself is passed, not its result, so the client can ask for the name when it
    // needs it.
    options.username = current_username;
    options.cache_dir = home / "cache";
    social_client = std::make_unique<SocialManager>(file_lock, options);
    // The fixture's raw pointer is set before signed_in_launcher() builds the window; ownership
    // stays with social_client.
    social = social_client.get();
    LauncherTest::SetUp();
    launcher = signed_in_launcher();
  }
  void TearDown() override {
    // The launcher goes first because its views use the client, which is released last. Left to
    // the member destructors, the launcher would outlive LauncherTest::TearDown().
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

TEST_F(SocialHandOverTest, TheFriendsPageIsBuiltAfreshAndItsViewStopsTheSocialLoopWhenLeft) {
  launcher->nav("friends");
  EXPECT_EQ(header(), "👥 Znajomi");
  FriendsView* first = launcher->friends_view();
  ASSERT_NE(first, nullptr);
  // The list is loaded asynchronously, so events are pumped until the counter shows the one
  // friend; a false answer means it never did.
  ASSERT_TRUE(dispatcher->run_until([&] { return first->counter()->text() == "(1 znajomych)"; }));
  EXPECT_TRUE(social_client->is_running());

  launcher->refresh_current_view();  // Ctrl+R
  // `first` is read again after the refresh, so refreshing has to reuse the view and not replace
  // it.
  EXPECT_EQ(first->status_line()->text(), "🔄 Odświeżanie...");

  launcher->nav("store");
  // Lets the view that was left be destroyed; `first` must not be used from here on.
  settle();
  EXPECT_EQ(launcher->friends_view(), nullptr);
  EXPECT_FALSE(social_client->is_running());

  // A group chat asked for away from the friends page comes back to a new friends page.
  launcher->open_group_chat("g1", "Ekipa");
  // With no friends page showing, the call ends on "friends". The next test makes the same call
  // with the page open and lands on "group_chat".
  EXPECT_EQ(launcher->current_view(), "friends");
  EXPECT_NE(launcher->friends_view(), nullptr);
  EXPECT_TRUE(console.contains("📱 Otwieranie czatu grupowego: Ekipa"));
}

TEST_F(SocialHandOverTest, AFriendCardOpensTheChatAndAGroupTheGroupChatOfTheWindow) {
  launcher->nav("friends");
  FriendsView* friends = launcher->friends_view();
  ASSERT_NE(friends, nullptr);
  ASSERT_TRUE(dispatcher->run_until([&] { return friends->counter()->text() == "(1 znajomych)"; }));
  settle();
  // The card has no handle of its own here, so its chat button is found by its text. The server's
  // answer holds only ola, which is why the header below names her.
  for (auto* button : friends->friends_list()->findChildren<ui::ThemedButton*>())
    if (button->text() == "💬") button->click();
  EXPECT_EQ(launcher->current_view(), "chat");
  EXPECT_EQ(header(), "💬 Czat z ola");
  settle();
  EXPECT_NE(launcher->content()->findChild<ui::ChatView*>(), nullptr);
  EXPECT_EQ(launcher->friends_view(), nullptr);

  launcher->nav("friends");
  launcher->open_group_chat("g1", "Ekipa");
  EXPECT_EQ(launcher->current_view(), "group_chat");
  settle();
  EXPECT_NE(launcher->content()->findChild<ui::GroupChatView*>(), nullptr);
  launcher->show_friends_after_chat();
  EXPECT_EQ(launcher->current_view(), "friends");
  EXPECT_NE(launcher->friends_view(), nullptr);
}

TEST_F(SocialHandOverTest, WithoutASignedInUserTheFriendsPageSaysSoAndTheStoreShows) {
  // The launcher was built with a user signed in, so the page has to check for one at the moment
  // of navigation.
  set_current_user(std::nullopt);
  launcher->nav("friends");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().title, "Błąd");
  EXPECT_EQ(dialogs.back().text, "Zaloguj się");
  EXPECT_EQ(launcher->current_view(), "store");
  EXPECT_EQ(launcher->friends_view(), nullptr);
}

TEST_F(SocialHandOverTest, ConversationsOpenThroughTheirFactoriesAndComeBackToTheFriendsPage) {
  std::vector<std::string> made;
  FakeChat* last = nullptr;
  // Captured by reference below: setting it later makes the next group chat fail without building
  // a second hand-over.
  bool fail = false;
  SocialHandOver hand_over({
      .host = *launcher,
      .navigator = launcher->navigator(),
      .make_chat =
          [&](const std::string& name, TaskGroup&, SocialHandOver::Back back) {
            made.push_back("chat " + name);
            auto chat = std::make_unique<FakeChat>("czat", std::move(back));
            // The unique_ptr is given away on return, so a plain pointer is kept to reach back();
            // it is used right after the chat has been opened.
            last = chat.get();
            return chat;
          },
      .make_group_chat =
          [&](const std::string& id, const std::string& name, GroupChatManager&, TaskGroup&,
              SocialHandOver::Back back) -> std::unique_ptr<ui::ViewBuilder> {
            // Thrown before the push_back, so a failed group leaves no entry in `made`.
            if (fail) throw std::runtime_error("brak grupy");
            made.push_back("group " + id + " " + name);
            auto chat = std::make_unique<FakeChat>("grupa", std::move(back));
            last = chat.get();
            return chat;
          },
  });
  auto page = std::make_unique<FriendsPage>(FriendsPage::Options{
      .social = social_client.get(), .group_manager = launcher->group_manager()});
  // The plain pointer has to be handed over before the next statement moves the page into the
  // navigator, which leaves `page` null.
  hand_over.set_friends_page(page.get());
  launcher->navigator().register_view("friends", std::move(page));

  hand_over.open_chat_with_friend("ola");
  EXPECT_EQ(made, std::vector<std::string>{"chat ola"});
  EXPECT_EQ(launcher->current_view(), "chat");
  EXPECT_EQ(header(), "💬 Czat z ola");
  last->back();
  EXPECT_EQ(launcher->current_view(), "friends");

  hand_over.open_group_chat("g1", "Ekipa");
  EXPECT_EQ(made.back(), "group g1 Ekipa");
  EXPECT_EQ(launcher->current_view(), "group_chat");
  last->back();
  EXPECT_EQ(launcher->current_view(), "friends");
  EXPECT_EQ(header(), "👥 Znajomi");

  fail = true;
  // The exception's text reaches both the dialog and the console, and the friends page stays the
  // current view.
  hand_over.open_group_chat("g2", "Zepsuta");
  EXPECT_EQ(dialogs.back().text, "Nie można otworzyć czatu: brak grupy");
  EXPECT_TRUE(console.contains("❌ Błąd: brak grupy"));
  EXPECT_EQ(launcher->current_view(), "friends");

  // Nobody signed in: no direct chat opens.
  set_current_user(std::nullopt);
  hand_over.open_chat_with_friend("ewa");
  // Still the two entries "chat ola" and "group g1 Ekipa": neither the failed g2 nor the refused
  // chat with ewa added one.
  EXPECT_EQ(made.size(), 2u);
}

}  // namespace
}  // namespace zorvex::testing
