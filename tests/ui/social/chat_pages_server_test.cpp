// The chat pages of two or three launchers' clients against the real stand-in server.
#include "client/shared_state.h"
#include "demo_data.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "social/chat_file_lock.h"
#include "social_view_fixture.h"
#include "support/console_capture.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/social/chat_header.h"
#include "ui/social/chat_input.h"
#include "ui/social/chat_view.h"
#include "ui/social/group_chat_view.h"
#include "ui/social/group_members_window.h"
#include "ui/social/message_bubble.h"
#include "ui/social/status_line.h"

#include <QTest>

#include <atomic>
#include <memory>

namespace zorvex::ui {
namespace {

using Json = nlohmann::ordered_json;

// One account of the server with the clients a launcher signed in as it would have.
struct Account {
  std::string name;
  std::unique_ptr<SocialManager> social;
  std::unique_ptr<GroupChatManager> groups;
};

// One server runs for the whole suite, while the lock, the HTTP client and the console capture are
// new for each test. Tests stay apart on the shared server because account() registers names that
// were not used before.
class ChatPagesServerTest : public testing::SocialViewTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing::TempDir>();
    server_ = std::make_unique<devserver::DevServer>(
        testing::DemoData::server_options(*folder_ / "deployment.json"));
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
  }
  static void TearDownTestSuite() {
    // The server goes before the folder, because its options point to a file in there.
    server_.reset();
    folder_.reset();
  }
  void SetUp() override {
    SocialViewTest::SetUp();
    // Set before account() sends its first request, so that the clients can check the server's
    // certificate against the server's own CA file.
    net::set_ca_bundle(server_->ca_file().string());
  }

  // Registers a new user and builds both managers around the token from the answer. The counter is
  // static and grows across tests, so a stem used twice still gives two names, such as anna1 and
  // anna2.
  Account account(const std::string& stem) {
    static std::atomic<int> counter = 0;
    Account made{.name = stem + std::to_string(++counter), .social = {}, .groups = {}};
    const auto answer = http_.send(net::Request::post_json(
        server_->origin() + "/api/auth/register", {{"username", made.name}, {"password", "tajne1"}}));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. An answer that is not JSON leaves the token empty, and the calls that follow then go
    // out without a valid one.
    EXPECT_EQ(answer.status, 200) << answer.body;
    const std::string token = answer.json().value_or(Json::object()).value("token", "");
    const auto headers = [token] {
      return net::HeaderMap{{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    };
    // The lambdas copy the name and the token, so they stay valid after this function returns and
    // the Account is moved about. Each account has a cache folder of its own, as separate
    // launchers would, although all of them are given the same file lock.
    made.social = std::make_unique<SocialManager>(
        file_lock_, SocialManager::Options{.api_url = server_->origin(),
                                           .headers = headers,
                                           .username = [name = made.name] { return std::optional(name); },
                                           .cache_dir = home.path() / made.name});
    made.groups = std::make_unique<GroupChatManager>(
        GroupChatManager::Options{.api_url = server_->origin(), .headers = headers});
    return made;
  }

  static void befriend(Account& a, Account& b) {
    ASSERT_TRUE(a.social->add_friend(b.name).first);
    ASSERT_TRUE(b.social->respond_invite(a.name, true));
  }
  // Changes the current user alone. The managers go on using the name and headers captured in
  // account(), so the other accounts can still act while this one is signed in.
  static void sign_in(const Account& who) {
    set_current_user(TokenRecord{.username = who.name, .token = "t"});
  }

  static inline std::unique_ptr<testing::TempDir> folder_;
  static inline std::unique_ptr<devserver::DevServer> server_;
  // Outlives the accounts that are given it, since those are locals of a test body and the fixture
  // is destroyed later.
  ChatFileLock file_lock_;
  net::HttpClient http_;
  testing::ConsoleCapture console_;
};

TEST_F(ChatPagesServerTest, AHistoryPagesBackAndAMessageFromTheOtherSideShowsHighlighted) {
  Account anna = account("anna"), bartek = account("bartek");
  befriend(anna, bartek);
  // Odd numbers come from anna and even ones from bartek, so message 1 is anna's own and message
  // 120 is bartek's.
  for (int i = 1; i <= 120; ++i)
    ASSERT_TRUE((i % 2 ? anna : bartek).social->send_message((i % 2 ? bartek : anna).name,
                                                             "wiadomość " + std::to_string(i)).first);
  sign_in(anna);
  auto* view = new ChatView(&parent, *anna.social, tasks, bartek.name, [] {});
  view->show();
  settle();
  ASSERT_EQ(view->bubbles().size(), 50u);
  EXPECT_EQ(view->bubbles().back()->text(), "wiadomość 120");
  EXPECT_EQ(view->load_more_button()->text(), "⬆️ Załaduj więcej (70 pozostało)");
  // The first click brings 50 older messages and the second the remaining 20: 50, 100, 120.
  for (int page = 0; page < 2; ++page) {
    QTest::mouseClick(view->load_more_button(), Qt::LeftButton);
    settle();
  }
  ASSERT_EQ(view->bubbles().size(), 120u);
  EXPECT_EQ(view->bubbles().front()->text(), "wiadomość 1");
  EXPECT_TRUE(view->bubbles().front()->own());
  EXPECT_FALSE(view->load_more_button()->isVisible());

  ASSERT_TRUE(bartek.social->send_message(anna.name, "jesteś tam?").first);
  advance(ChatView::POLL_INTERVAL_MS);
  ASSERT_EQ(view->bubbles().size(), 121u);
  EXPECT_EQ(view->bubbles().back()->text(), "jesteś tam?");
  EXPECT_TRUE(view->bubbles().back()->highlighted());
  EXPECT_EQ(view->status_label()->text(), "📨 1 nowych wiadomości");
  // Deleted by hand because the view was given anna's manager, which ends with this body, while
  // its parent belongs to the fixture and lives longer.
  delete view;
}

TEST_F(ChatPagesServerTest, AGroupOfThreeShowsEverySenderAndTheOwnerRemovesAMember) {
  Account owner = account("kuba"), ala = account("ala"), ola = account("ola");
  const auto [created, group] = owner.groups->create_group(owner.name, "Ekipa");
  ASSERT_TRUE(created) << group.dump();
  const std::string id = group.value("id", "");
  // Joining takes both sides: the owner's client invites and the guest's own client accepts.
  for (Account* guest : {&ala, &ola}) {
    ASSERT_TRUE(owner.groups->send_invite(id, owner.name, guest->name).first);
    ASSERT_TRUE(guest->groups->accept_invite(id, guest->name).first);
  }
  // The sending order here is the order of senders expected in the view.
  for (Account* member : {&owner, &ala, &ola})
    ASSERT_TRUE(member->groups->send_message(id, member->name, "cześć od " + member->name).first);

  sign_in(owner);
  auto* view = new GroupChatView(&parent, id, "Ekipa", *owner.groups, tasks, [] {});
  view->show();
  settle();
  QStringList senders;
  for (const MessageBubble* bubble : view->bubbles()) senders << bubble->sender_label()->text();
  EXPECT_EQ(senders, (QStringList{qt_text(owner.name), qt_text(ala.name), qt_text(ola.name)}));
  EXPECT_TRUE(view->bubbles().front()->own());
  EXPECT_EQ(view->header()->subtitle()->text(), "👥 3 członków");

  QTest::mouseClick(find_text<ThemedButton>(*view->header(), "👥"), Qt::LeftButton);
  settle();
  ASSERT_TRUE(view->members_window());
  ThemedButton* remove = nullptr;
  // The row is found by the name it shows and not by its position, so the order of the members
  // does not matter.
  for (const ThemedFrame* row : view->members_window()->rows_area()->findChildren<ThemedFrame*>())
    if (find_text<QLabel>(*row, qt_text(ola.name))) remove = row->findChild<ThemedButton*>();
  ASSERT_TRUE(remove);
  QTest::mouseClick(remove, Qt::LeftButton);
  settle();
  EXPECT_EQ(view->status_label()->text(), qt_text("✅ " + ola.name + " usunięty"));
  EXPECT_EQ(view->header()->subtitle()->text(), "👥 2 członków");
  // Asked through ola's client, so the removal is confirmed apart from what the owner's page
  // shows.
  EXPECT_FALSE(ola.groups->is_member(id, ola.name));
  delete view;
}

}  // namespace
}  // namespace zorvex::ui
