/*
 * Opens direct and group chats in a signed-in launcher and leaves them by clicking their own back
 * buttons. Where a page should be gone, the tests hold it in a QPointer and let settle() run the
 * pending deletions, so they check that the widget was destroyed and not merely hidden.
 */
#include "launcher_fixture.h"

#include "app/layout/header_bar.h"
#include "app/layout/main_layout.h"
#include "client/shared_state.h"
#include "social/chat_file_lock.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"
#include "ui/shell/content_area.h"
#include "ui/social/chat_header.h"
#include "ui/social/chat_view.h"
#include "ui/social/group_chat_view.h"

#include <QPointer>
#include <QTest>

namespace zorvex::testing {
namespace {

class SocialHandOverTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    // Set before signed_in_launcher() builds the window; the client itself is a fixture member and
    // is not owned through this pointer.
    social = &social_manager;
    launcher = signed_in_launcher();
  }
  void TearDown() override {
    // The launcher is released here, ahead of the base class's TearDown(); as a plain member it
    // would live until after it.
    launcher.reset();
    LauncherTest::TearDown();
  }

  ui::ContentArea& content() const { return *launcher->main_layout()->content(); }
  QString title() const { return launcher->main_layout()->header()->title()->text(); }
  template <typename Page>
  Page* page() const {
    return content().findChild<Page*>();
  }

  ChatFileLock file_lock;
  // Built from file_lock, which is declared above it and so is destroyed after it. The lambda
  // reads the user's name on each call, not once at construction.
  SocialManager social_manager{file_lock,
                               {.api_url = server.origin(),
                                .headers = [] { return net::HeaderMap{}; },
                                .username = [] { return current_username(); },
                                .cache_dir = home.path() / "cache"}};
  std::unique_ptr<ZorvexLauncher> launcher;
};

TEST_F(SocialHandOverTest, AFriendsChatOpensWithoutASidebarEntryAndGoesBackToTheFriends) {
  launcher->nav("friends");
  launcher->open_chat_with_friend("ola");
  settle();
  EXPECT_EQ(launcher->current_view(), "chat");
  EXPECT_EQ(title(), "💬 Czat z ola");
  // Turns null when Qt deletes the widget, which is what the last check of this test relies on.
  QPointer<ui::ChatView> chat = page<ui::ChatView>();
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->friend_name(), "ola");

  QTest::mouseClick(chat->header()->back_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(launcher->current_view(), "friends");
  EXPECT_FALSE(chat) << "the page has gone with its polling";
}

TEST_F(SocialHandOverTest, NobodySignedInOpensNoChat) {
  // Starting from the library shows that a refused chat leaves the current page alone and does not
  // fall back to another one.
  launcher->nav("library");
  set_current_user(std::nullopt);
  launcher->open_chat_with_friend("ola");
  settle();
  EXPECT_EQ(launcher->current_view(), "library");
  EXPECT_FALSE(page<ui::ChatView>());
}

TEST_F(SocialHandOverTest, AGroupChatOpensWithTheWindowsGroupClientAndGoesBack) {
  launcher->nav("friends");
  launcher->open_group_chat("g-1", "Ekipa");
  settle();
  EXPECT_TRUE(console.contains("📱 Otwieranie czatu grupowego: Ekipa"));
  EXPECT_EQ(launcher->current_view(), "group_chat");
  QPointer<ui::GroupChatView> group = page<ui::GroupChatView>();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->group_id(), "g-1");
  // The header shows the name passed to open_group_chat, while group_id() keeps the id "g-1".
  EXPECT_EQ(group->header()->title()->text(), "Ekipa");

  QTest::mouseClick(group->header()->back_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(launcher->current_view(), "friends");
  EXPECT_FALSE(group);
}

}  // namespace
}  // namespace zorvex::testing
