/*
 * Drives a GroupChatView for group "g-1" against a fake server whose conversation and member list
 * are fixture data that the tests can change. Requests run on workers and their results come back
 * through the manual dispatcher, so a step is an action, then settle() or advance(), then a look
 * at the widgets. Flags set before the action decide whether the server refuses and how dialogs
 * are answered. The tests cover loading, polling, sending, the members window with its
 * role-dependent buttons, and deleting the group.
 */
#include "ui/social/group_chat_view.h"

#include "client/shared_state.h"
#include "social_view_fixture.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/social/chat_header.h"
#include "ui/social/chat_input.h"
#include "ui/social/group_members_window.h"
#include "ui/social/message_bubble.h"
#include "ui/social/status_line.h"

#include <QPointer>
#include <QTest>

#include <fmt/format.h>

namespace zorvex::ui {
namespace {

using Json = nlohmann::ordered_json;
using testing::Conversation;
using testing::SocialServer;

// Registering an answer and counting its requests must use the same text, which these constants
// ensure.
constexpr const char* MESSAGES = "GET /api/groups/g-1/messages";
constexpr const char* SEND = "POST /api/groups/g-1/messages";
constexpr const char* REMOVE_OLA = "DELETE /api/groups/g-1/members/ola";
constexpr const char* DELETE_GROUP = "DELETE /api/groups/g-1";

class GroupChatViewTest : public testing::SocialViewTest {
 protected:
  // The base SetUp() goes first: it signs in "ala" and installs the dispatcher and the dialog
  // runner, which have to be in place before a view opens.
  void SetUp() override {
    SocialViewTest::SetUp();
    server.respond(MESSAGES, [this](const httplib::Request& request) { return messages.page(request); });
    server.respond(SEND, [this](const httplib::Request& request) {
      if (refuse_sends) return SocialServer::Answer{403, R"({"success": false, "error": "Nie jesteś członkiem"})"};
      const Json body = Json::parse(request.body);
      // The stored message gets the conversation's own time stamp, so the server's copy can later
      // be told from the bubble shown at sending.
      messages.add(body["sender"], body["content"]);
      return SocialServer::Answer{200, R"({"success": true, "message": {}})"};
    });
    server.respond("GET /api/groups/g-1/members", [this](const httplib::Request&) {
      // A removal may change the list while another request reads it, so both handlers take
      // `mutex`.
      std::lock_guard lock(mutex);
      return SocialServer::Answer{200, Json{{"success", true}, {"members", members}}.dump()};
    });
    // In the member list "kuba" is merely an "admin"; that he is the owner is said here alone.
    server.answer("GET /api/groups/g-1/details",
                  {200, R"({"success": true, "group": {"id": "g-1", "name": "Ekipa", "owner": "kuba"}})"});
    server.respond(REMOVE_OLA, [this](const httplib::Request&) {
      std::lock_guard lock(mutex);
      if (refuse_removal) return SocialServer::Answer{403, R"({"success": false, "error": "Tylko administrator"})"};
      // Index 2 is "ola" only while the list is untouched; a second accepted removal in one test
      // would erase "kuba".
      members.erase(members.begin() + 2);
      return SocialServer::Answer{200, R"({"success": true, "message": "Usunięto ola"})"};
    });
    server.answer(DELETE_GROUP, {200, R"({"success": true, "message": "Grupa usunięta"})"});
  }

  // Replaces the "ala" of the base fixture. Tests call it before open(), so the view is built for
  // the new user.
  void sign_in(const std::string& name) { set_current_user(TokenRecord{.username = name, .token = "t"}); }

  // `parent` owns the view. The closing settle() lets the first load finish, so callers get a
  // filled page.
  GroupChatView* open() {
    view = new GroupChatView(&parent, "g-1", "Ekipa", manager, tasks, [this] { ++backs; });
    view->resize(800, 600);
    view->show();
    settle();
    return view;
  }

  QStringList texts() const {
    QStringList shown;
    for (const MessageBubble* bubble : view->bubbles()) shown << bubble->text();
    return shown;
  }

  GroupMembersWindow* open_members() {
    QTest::mouseClick(find_text<ThemedButton>(*view->header(), "👥"), Qt::LeftButton);
    settle();
    return view->members_window();
  }

  // Takes the bold labels as the names, so a bold label of another kind in a row would be listed
  // too.
  static QStringList row_names(const GroupMembersWindow& window) {
    QStringList names;
    for (const QLabel* label : window.rows_area()->findChildren<QLabel*>())
      if (label->font().bold()) names << label->text();
    return names;
  }

  // Gives null both for a name without a row and for a row without a button.
  static ThemedButton* remove_button_for(const GroupMembersWindow& window, const QString& name) {
    for (const ThemedFrame* row : window.rows_area()->findChildren<ThemedFrame*>())
      if (find_text<QLabel>(*row, name)) return row->findChild<ThemedButton*>();
    return nullptr;
  }

  Conversation messages;
  std::mutex mutex;
  // The server lists the owner last; "ewa" is an administrator.
  Json members = Json::array({{{"username", "ewa"}, {"role", "admin"}},
                              {{"username", "ala"}, {"role", "member"}},
                              {{"username", "ola"}, {"role", "member"}},
                              {{"username", "kuba"}, {"role", "admin"}}});
  bool refuse_sends = false;
  bool refuse_removal = false;
  // Needs the origin of `server`, which exists by now because base class members are constructed
  // first.
  GroupChatManager manager{{.api_url = server.origin(), .headers = [] { return net::HeaderMap{}; }}};
  // Turns null by itself when a test deletes the view.
  QPointer<GroupChatView> view;
  int backs = 0;
};

TEST_F(GroupChatViewTest, ShowsEachMessageOnceWithItsSenderAndTheMemberCount) {
  messages.add("ola", "cześć");
  // The stamps 08:00:10 and 08:00:20 fall between the two add() calls at 08:00 and 08:01, so the
  // list stays in time order. Two identical records must give one bubble.
  const Json twice = {{"sender", "kuba"}, {"content", "hej"}, {"timestamp", "2026-03-01T08:00:10"}};
  messages.add_record(twice);
  messages.add_record(twice);
  messages.add_record({{"content", "bez nadawcy"}, {"timestamp", "2026-03-01T08:00:20"}});
  messages.add("ala", "moja");
  open();
  ASSERT_EQ(texts(), (QStringList{"cześć", "hej", "bez nadawcy", "moja"}));
  QStringList senders;
  for (const MessageBubble* bubble : view->bubbles()) senders << bubble->sender_label()->text();
  EXPECT_EQ(senders, (QStringList{"ola", "kuba", "Unknown", "ala"}));
  // Ownership follows the signed-in user "ala": the last message is hers, the first is not.
  EXPECT_TRUE(view->bubbles().back()->own());
  EXPECT_FALSE(view->bubbles().front()->own());
  EXPECT_EQ(view->header()->subtitle()->text(), "👥 4 członków");
  QTest::qWait(20);  // the layout of the added bubbles
  EXPECT_EQ(testing::clipped_texts(*view), QStringList());
  EXPECT_TRUE(view->grab().save(testing::picture_file("group_chat_view.png")));
}

// With 100 messages to a page, the page slides from messages 21–120 to 22–121 and keeps its
// length. The view therefore cannot go by the number of messages received, and it has to keep the
// bubble of message 21, which makes 101.
TEST_F(GroupChatViewTest, NewMessagesShowAlsoOnceTheServersPageIsFull) {
  for (int i = 1; i <= 120; ++i) messages.add("ola", fmt::format("wiadomość {}", i));
  open();
  ASSERT_EQ(view->bubbles().size(), 100u);
  messages.add("kuba", "nowa");  // the page still holds 100 messages
  advance(GroupChatView::POLLING_INTERVAL_MS);
  ASSERT_EQ(view->bubbles().size(), 101u);
  EXPECT_EQ(texts().back(), "nowa");

  // The next poll brings the same page again: one request and no further bubble.
  server.forget_requests();
  advance(GroupChatView::POLLING_INTERVAL_MS);
  EXPECT_EQ(server.count(MESSAGES), 1u);
  EXPECT_EQ(view->bubbles().size(), 101u);
}

TEST_F(GroupChatViewTest, MembersInRoleOrderWithTheButtonsTheUserMayUse) {
  struct Case {
    const char* user;
    int remove_buttons;
    bool delete_button;
  };
  // The owner may remove the other three, the administrator "ewa" only "ala" and "ola", a plain
  // member nobody. Deleting the group is left to the owner.
  const Case cases[] = {{"kuba", 3, true}, {"ewa", 2, false}, {"ala", 0, false}};
  for (const auto& c : cases) {
    sign_in(c.user);
    // The same `manager` serves all rounds, so its cache is emptied to keep one round's data out
    // of the next.
    manager.clear_cache();
    open();
    GroupMembersWindow* window = open_members();
    ASSERT_TRUE(window) << c.user;
    EXPECT_EQ(window->windowTitle(), "Członkowie: Ekipa");
    // "kuba" leads although the server lists him last; the other administrator follows, then the
    // members.
    EXPECT_EQ(row_names(*window), (QStringList{"kuba", "ewa", "ala", "ola"})) << c.user;
    int removes = 0;
    for (const ThemedButton* button : window->rows_area()->findChildren<ThemedButton*>())
      removes += button->text() == "🗑️";
    EXPECT_EQ(removes, c.remove_buttons) << c.user;
    const ThemedButton* remove_group = find_text<ThemedButton>(*window, "🗑️ Usuń grupę");
    // A button that was not created and one that is hidden count the same.
    EXPECT_EQ(remove_group != nullptr && remove_group->isVisible(), c.delete_button) << c.user;
    EXPECT_TRUE(find_text<QLabel>(*window, "👑 Właściciel"));
    window->close();
    delete view;
    settle();
  }
}

TEST_F(GroupChatViewTest, TheOwnerRemovesAMemberAfterAskingAndARefusalKeepsTheWindow) {
  sign_in("kuba");
  open();
  GroupMembersWindow* window = open_members();
  ASSERT_TRUE(window);

  refuse_removal = true;
  ASSERT_TRUE(remove_button_for(*window, "ola"));
  QTest::mouseClick(remove_button_for(*window, "ola"), Qt::LeftButton);
  settle();
  // `answer_yes` is true, so the question leads to the request, and the server's refusal arrives
  // as a second dialog.
  EXPECT_EQ(dialog_texts(asked), (QStringList{"Potwierdzenie: Czy na pewno usunąć ola z grupy?",
                                              "Błąd: Tylko administrator"}));
  EXPECT_TRUE(view->members_window());

  refuse_removal = false;
  // Dialogs pile up over the whole test; clearing them lets the second attempt be compared alone.
  asked.clear();
  QTest::mouseClick(remove_button_for(*window, "ola"), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialog_texts(asked), (QStringList{"Potwierdzenie: Czy na pewno usunąć ola z grupy?",
                                              "Sukces: Usunięto ola"}));
  EXPECT_FALSE(window_titled("Członkowie: Ekipa"));
  EXPECT_EQ(view->status_label()->text(), "✅ ola usunięty");
  EXPECT_EQ(view->header()->subtitle()->text(), "👥 3 członków");
  // Both attempts reached the server, the refused one included.
  EXPECT_EQ(server.count(REMOVE_OLA), 2u);
}

TEST_F(GroupChatViewTest, DeletingTheGroupAsksFirstAndThenGoesBack) {
  sign_in("kuba");
  open();
  GroupMembersWindow* window = open_members();
  ASSERT_TRUE(window);
  // A declined question must send nothing and leave the members window usable, since the same
  // window is clicked again below.
  answer_yes = false;
  QTest::mouseClick(find_text<ThemedButton>(*window, "🗑️ Usuń grupę"), Qt::LeftButton);
  settle();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "USUŃ GRUPĘ 'Ekipa'?\n\nTej operacji NIE MOŻNA cofnąć!\n"
                           "Wszystkie wiadomości zostaną bezpowrotnie usunięte.");
  EXPECT_EQ(server.count(DELETE_GROUP), 0u);
  EXPECT_EQ(backs, 0);

  answer_yes = true;
  QTest::mouseClick(find_text<ThemedButton>(*window, "🗑️ Usuń grupę"), Qt::LeftButton);
  settle();
  EXPECT_EQ(server.count(DELETE_GROUP), 1u);
  // By now `asked` holds both questions and the result, so only the last entry is compared.
  EXPECT_EQ(dialog_texts(asked).back(), "Sukces: Grupa usunięta");
  EXPECT_EQ(backs, 1);
  EXPECT_FALSE(view->polling_active());
}

TEST_F(GroupChatViewTest, ASentMessageShowsAtOnceThenOnceFromTheServer) {
  messages.add("ola", "cześć");
  open();
  // The blanks around the text must be gone from the bubble.
  view->input()->entry()->setText(" hej ");
  QTest::keyClick(view->input()->entry(), Qt::Key_Return);
  // Checked before settle(), while the outcome of the sending has not yet been run by the
  // dispatcher.
  EXPECT_EQ(view->input()->send_button()->text(), "⏳");
  settle();
  EXPECT_EQ(texts(), (QStringList{"cześć", "hej"}));
  // The reload brings the server's copy of "hej", which must take the place of the first bubble,
  // not join it.
  advance(GroupChatView::REFRESH_AFTER_SEND_MS);
  EXPECT_EQ(texts(), (QStringList{"cześć", "hej"}));
  // "cześć" took minute 0, so the stored "hej" is stamped 08:01.
  EXPECT_EQ(view->bubbles().back()->time(), "01.03.2026 08:01") << "the server's copy";
  EXPECT_EQ(view->status_label()->text(), "✅ Wiadomości zaktualizowane");
  EXPECT_EQ(view->input()->send_button()->text(), "➤");

  refuse_sends = true;
  view->input()->entry()->setText("drugi");
  view->send_message();
  settle();
  // A refused message leaves no bubble, and its text stays in the entry for another try.
  EXPECT_EQ(texts(), (QStringList{"cześć", "hej"}));
  EXPECT_EQ(view->status_label()->text(), "❌ Błąd wysyłania wiadomości");
  EXPECT_EQ(view->input()->entry()->text(), "drugi");
}

TEST_F(GroupChatViewTest, PollingEndsWithThePage) {
  open();
  advance(GroupChatView::POLLING_INTERVAL_MS);
  EXPECT_EQ(server.count(MESSAGES), 2u) << "the first reload at once, the next 3 s later";
  delete view;
  // A timer that outlived the view would fire during these three intervals and raise the count
  // above 2.
  advance(3 * GroupChatView::POLLING_INTERVAL_MS);
  EXPECT_EQ(server.count(MESSAGES), 2u);
}

}  // namespace
}  // namespace zorvex::ui
