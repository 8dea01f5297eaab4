/*
 * Drives a chat page between ala and ola against a scripted server whose history lives in a
 * Conversation that the tests edit directly. A test fills the conversation, opens the page, then
 * clicks or advances the time and compares the bubbles, the status line and the requests the
 * server saw. settle() comes after a step whose answer has to arrive; leaving it out lets a test
 * look at the page while a request is still under way. The constants of ChatView set how far the
 * time is advanced, so the tests follow when those change.
 */
#include "ui/social/chat_view.h"

#include "social/chat_file_lock.h"
#include "social/chat_messages.h"
#include "social_view_fixture.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"
#include "ui/social/chat_header.h"
#include "ui/social/chat_input.h"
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

constexpr const char* HISTORY = "GET /api/chat/ala/ola";
constexpr const char* SEND = "POST /api/chat/send";

class ChatViewTest : public testing::SocialViewTest {
 protected:
  void SetUp() override {
    SocialViewTest::SetUp();
    // Computed from the conversation at each request, so a message added in the middle of a test
    // is there for the next poll or page.
    server.respond(HISTORY, [this](const httplib::Request& request) { return conversation.page(request); });
    server.respond(SEND, [this](const httplib::Request& request) {
      const Json body = Json::parse(request.body);
      // A refused message is not added to the conversation, so no later load can bring it back.
      if (refuse_sends) return SocialServer::Answer{403, R"({"error": "Możesz pisać tylko do znajomych"})"};
      // A message addressed to anyone but ola is stored as "?", which makes a wrong recipient show
      // up when the texts are compared.
      conversation.add(body["fromUser"], body["toUser"] == "ola" ? body["content"] : Json("?"));
      return SocialServer::Answer{200, R"({"success": true})"};
    });
  }

  // The name returned here must match the user in HISTORY, or the page would ask for a route that
  // has no answer set.
  SocialManager::Options options() {
    SocialManager::Options o;
    o.api_url = server.origin();
    o.headers = [] { return net::HeaderMap{}; };
    o.username = [] { return std::optional<std::string>("ala"); };
    o.cache_dir = home.path() / "cache";
    return o;
  }

  // The page belongs to parent, so one that is opened again stands beside the earlier page unless
  // the test deletes that first. On return the first load has been answered.
  ChatView* open() {
    view = new ChatView(&parent, social, tasks, "ola", [this] { ++backs; });
    view->resize(800, 600);
    view->show();
    settle();
    return view;
  }

  void fill(int count, const std::string& sender = "ola") {
    for (int i = 1; i <= count; ++i) conversation.add(sender, fmt::format("wiadomość {}", i));
  }

  QStringList texts() const {
    QStringList shown;
    for (const MessageBubble* bubble : view->bubbles()) shown << bubble->text();
    return shown;
  }

  // A poll is told from a page load by its limit of 1, so loading older messages does not change
  // this count.
  std::size_t polls() {
    std::size_t seen = 0;
    for (const auto& request : server.requests())
      seen += request.path == "/api/chat/ala/ola" && request.get_param_value("limit") == "1";
    return seen;
  }

  // Returns without settle(), so that a caller can check the page before the server's answer is
  // handled.
  void send(const QString& text) {
    view->input()->entry()->setText(text);
    QTest::mouseClick(view->input()->send_button(), Qt::LeftButton);
  }

  Conversation conversation;
  bool refuse_sends = false;
  ChatFileLock file_lock;
  // Has to stay below file_lock, because members are built in the order they are declared and this
  // one is given the lock.
  SocialManager social{file_lock, options()};
  // Becomes null when the page is deleted, whether by the test or by its parent.
  QPointer<ChatView> view;
  int backs = 0;
};

TEST_F(ChatViewTest, PagesBackThroughALongConversationFiftyAtATime) {
  // The page shows messages 71 to 120 first, then 21 to 120, and then all of them once the last 20
  // are fetched.
  fill(120);
  open();
  ASSERT_EQ(view->bubbles().size(), 50u);
  EXPECT_EQ(texts().front(), "wiadomość 71");
  EXPECT_EQ(texts().back(), "wiadomość 120");
  ASSERT_TRUE(view->load_more_button()->isVisible());
  EXPECT_EQ(view->load_more_button()->text(), "⬆️ Załaduj więcej (70 pozostało)");

  QTest::mouseClick(view->load_more_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(view->bubbles().size(), 100u);
  EXPECT_EQ(texts().front(), "wiadomość 21");
  EXPECT_EQ(view->load_more_button()->text(), "⬆️ Załaduj więcej (20 pozostało)");

  QTest::mouseClick(view->load_more_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(view->bubbles().size(), 120u);
  EXPECT_EQ(texts().front(), "wiadomość 1");
  EXPECT_EQ(texts().back(), "wiadomość 120");
  EXPECT_FALSE(view->load_more_button()->isVisible());
}

TEST_F(ChatViewTest, OwnMessagesStandRightAndOthersLeft) {
  conversation.add("ola", "cześć, gramy dziś wieczorem w coś nowego? Mam ochotę na długą partię");
  conversation.add("ala", "jasne");
  conversation.add_record({{"sender", "ola"}, {"content", "o 20"}, {"timestamp", "2026-03-01T19:30:00Z"}});
  open();
  ASSERT_EQ(view->bubbles().size(), 3u);
  QTest::qWait(20);  // the layout of the bubbles
  const auto bubbles = view->bubbles();
  // Compares left edges: bubble 0 is ola's and bubble 1 is ala's own.
  EXPECT_LT(bubbles[0]->frame()->geometry().left(), bubbles[1]->frame()->geometry().left());
  EXPECT_TRUE(bubbles[1]->own());
  EXPECT_LE(bubbles[0]->frame()->width(), MessageBubble::WRAP_WIDTH + 40);
  EXPECT_EQ(testing::clipped_texts(*view), QStringList());
  EXPECT_TRUE(view->grab().save(testing::picture_file("chat_view.png")));
}

TEST_F(ChatViewTest, AnOlderPageAfterANewMessageShowsNoMessageTwice) {
  fill(60);
  open();
  // The page holds messages 11 to 60. With one more at the end, skipping the newest 50 leaves 1 to
  // 11, so number 11 arrives a second time and has to be dropped: 50 + 10 = 60.
  conversation.add("ola", "nowa");  // shifts the server's pages by one
  view->load_more_messages();
  settle();
  QStringList shown = texts();
  EXPECT_EQ(shown.size(), 60);
  // removeDuplicates() returns how many entries it took out, so 0 means that each text was there
  // once.
  EXPECT_EQ(shown.removeDuplicates(), 0);
  EXPECT_EQ(shown.front(), "wiadomość 1");
}

TEST_F(ChatViewTest, WithoutTotalTheFirstPageIsTheWholeConversation) {
  fill(120);
  conversation.without_total();
  open();
  // Seventy older messages exist, but without the total the page has nothing to count them by and
  // offers no button.
  EXPECT_EQ(view->bubbles().size(), 50u);
  EXPECT_FALSE(view->load_more_button()->isVisible());
}

TEST_F(ChatViewTest, AnEmptyConversationAndAFailedFirstLoadSayWhatHappened) {
  open();
  EXPECT_TRUE(find_text<QLabel>(*view, "Brak wiadomości")->isVisible());
  EXPECT_FALSE(view->placeholder()->isVisible());
  view->deleteLater();
  settle();

  // Replaces the handler from SetUp(), so the page opened next fails on its first load.
  server.respond(HISTORY, [](const httplib::Request&) {
    return SocialServer::Answer{500, R"({"error": "awaria"})"};
  });
  open();
  EXPECT_TRUE(view->placeholder()->isVisible());
  EXPECT_TRUE(view->placeholder()->text().startsWith("❌ Błąd: ")) << view->placeholder()->text().toStdString();
  // A failed load must not pass for an empty conversation, so the two notices exclude each other.
  EXPECT_FALSE(find_text<QLabel>(*view, "Brak wiadomości")->isVisible());
}

TEST_F(ChatViewTest, AMessageThatArrivesShowsAtThePollHighlighted) {
  fill(3);
  open();
  ASSERT_EQ(view->bubbles().size(), 3u);
  conversation.add("ola", "jesteś?");
  advance(ChatView::POLL_INTERVAL_MS);
  ASSERT_EQ(view->bubbles().size(), 4u);
  MessageBubble* arrived = view->bubbles().back();
  EXPECT_EQ(arrived->text(), "jesteś?");
  EXPECT_FALSE(arrived->own());
  EXPECT_TRUE(arrived->highlighted());
  EXPECT_EQ(view->status_label()->text(), "📨 1 nowych wiadomości");
  // The same bubble loses its highlight here; it is not fetched again, so the pointer must still
  // be good.
  advance(ChatView::NEW_MESSAGE_HIGHLIGHT_DELAY_MS);
  EXPECT_FALSE(arrived->highlighted());

  // Nothing new: the poll fetches one message and no page.
  server.forget_requests();
  advance(ChatView::POLL_INTERVAL_MS);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(view->bubbles().size(), 4u);
}

TEST_F(ChatViewTest, ClearHidesWhatWasShownAndLaterPollsAddOnlyNewerMessages) {
  fill(3);
  open();
  QTest::mouseClick(find_text<ThemedButton>(*view->header(), "🗑️"), Qt::LeftButton);
  ASSERT_EQ(dialog_texts(asked), QStringList{"Wyczyść czat: Czy na pewno chcesz usunąć wszystkie "
                                             "wiadomości?\nTej operacji nie można cofnąć!"});
  EXPECT_TRUE(view->bubbles().empty());
  EXPECT_EQ(view->status_label()->text(), "🧹 Historia wyczyszczona");

  // The server still returns the three old messages, so the page itself has to remember what was
  // cleared.
  advance(ChatView::POLL_INTERVAL_MS);
  EXPECT_TRUE(view->bubbles().empty()) << "the hidden history does not come back";

  conversation.add("ola", "po czyszczeniu");
  advance(ChatView::POLL_INTERVAL_MS);
  EXPECT_EQ(texts(), QStringList{"po czyszczeniu"});

  // A reload of the newest page after a send keeps the hidden part hidden too.
  send("odpowiedź");
  settle();
  advance(ChatView::RELOAD_AFTER_SEND_MS);
  EXPECT_EQ(texts(), (QStringList{"po czyszczeniu", "odpowiedź"}));
  // Three messages from the start, one that came after the clearing and one reply.
  EXPECT_EQ(conversation.size(), 5u) << "nothing was deleted on the server";

  // The dialog is now answered with no, and the two bubbles must stay.
  answer_yes = false;
  view->clear_chat_dialog();
  EXPECT_EQ(view->bubbles().size(), 2u);
}

TEST_F(ChatViewTest, ASentMessageShowsAtOnceAndThenOnceWithTheServersTime) {
  fill(2);
  open();
  send("  hej  ");
  ASSERT_EQ(view->bubbles().size(), 3u);
  // Used only before the reload. Afterwards the last bubble is fetched anew, as the reload may
  // have put another in its place.
  MessageBubble* local = view->bubbles().back();
  EXPECT_EQ(local->text(), "hej");
  EXPECT_TRUE(local->own());
  EXPECT_TRUE(view->input()->entry()->text().isEmpty());
  EXPECT_EQ(view->input()->send_button()->text(), "⏳");
  EXPECT_FALSE(view->input()->send_button()->isEnabled());
  advance(ChatView::SEND_BUTTON_RESET_DELAY_MS);
  EXPECT_EQ(view->input()->send_button()->text(), "➤");
  EXPECT_TRUE(view->input()->send_button()->isEnabled());

  advance(ChatView::RELOAD_AFTER_SEND_MS);
  // The local bubble and the server's copy of the same message must end up as one.
  ASSERT_EQ(texts(), (QStringList{"wiadomość 1", "wiadomość 2", "hej"}));
  EXPECT_EQ(view->bubbles().back()->time(), "01.03.2026 08:02") << "the server's time stamp";
  EXPECT_EQ(server.count(SEND), 1u);

  send("   ");
  EXPECT_EQ(server.count(SEND), 1u) << "a blank message is not sent";
}

TEST_F(ChatViewTest, AFailedSendMarksTheBubbleAndGivesTheTextBack) {
  refuse_sends = true;
  open();
  send("hej");
  // Lets the 403 arrive. Its error text goes to the status line, and the message returns to the
  // box, which was emptied on sending.
  settle();
  ASSERT_EQ(view->bubbles().size(), 1u);
  EXPECT_TRUE(view->bubbles().front()->unsent());
  EXPECT_TRUE(find_text<QLabel>(*view, "❌ Nie wysłano"));
  EXPECT_EQ(view->status_label()->text(), "❌ Błąd: Możesz pisać tylko do znajomych");
  EXPECT_EQ(view->input()->entry()->text(), "hej");
  advance(ChatView::STATUS_CLEAR_DELAY_MS);
  EXPECT_TRUE(view->status_label()->text().isEmpty());

  // What the user typed meanwhile stays.
  send("drugi");
  // Typed after the click but before settle() delivers the refusal. Putting "drugi" back at that
  // point would overwrite it.
  view->input()->entry()->setText("nowy tekst");
  settle();
  EXPECT_EQ(view->input()->entry()->text(), "nowy tekst");
}

TEST_F(ChatViewTest, TheHeaderStartsFromTheFriendListsStatus) {
  // The last case has no entry for ola at all, which must read as offline.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"friends": [{"username": "ola", "status": "online"}], "pendingInvites": []})", "🟢 Online"},
      {R"({"friends": [{"username": "ola", "status": "offline"}], "pendingInvites": []})", "⚫ Offline"},
      {R"({"friends": [], "pendingInvites": []})", "⚫ Offline"},
  };
  for (const auto& [lists, shown] : cases) {
    server.answer("GET /api/friends/ala", {200, lists});
    // The lists are fetched before the page opens, because the header takes its first status from
    // them.
    social.refresh();
    open();
    EXPECT_EQ(view->header()->subtitle()->text(), shown) << lists;
    // Each round opens a new page under the same parent, so the old one goes first.
    delete view;
  }
}

TEST_F(ChatViewTest, QuickRepliesSendAndEmojiGoIntoTheBox) {
  open();
  QTest::mouseClick(find_text<ThemedButton>(*view->header(), "⚡"), Qt::LeftButton);
  QWidget* replies = window_titled("Szybkie odpowiedzi");
  ASSERT_TRUE(replies);
  QTest::mouseClick(find_text<ThemedButton>(*replies, "Zaraz wracam"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(window_titled("Szybkie odpowiedzi"));
  EXPECT_EQ(texts(), QStringList{"Zaraz wracam"});
  EXPECT_EQ(server.count(SEND), 1u);

  view->input()->entry()->setText("gramy");
  // With the cursor at the start, an emoji added at the end of the text would give "gramy🎮" and
  // fail below.
  view->input()->entry()->setCursorPosition(0);
  QTest::mouseClick(view->input()->emoji_button(), Qt::LeftButton);
  QWidget* picker = window_titled("Emoji");
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->findChildren<ThemedButton*>().size(), ChatView::EMOJI_LIST.size());
  QTest::mouseClick(find_text<ThemedButton>(*picker, "🎮"), Qt::LeftButton);
  EXPECT_EQ(view->input()->entry()->text(), "🎮gramy");
  // QString counts UTF-16 units, and this emoji takes two, so the cursor stands at 2 and not at 1.
  EXPECT_EQ(view->input()->entry()->cursorPosition(), QString("🎮").size());
  EXPECT_FALSE(window_titled("Emoji"));
}

TEST_F(ChatViewTest, PollingEndsWithThePageAndWithBack) {
  open();
  const std::size_t before = polls();
  EXPECT_EQ(before, 1u) << "the first check runs at once";
  QTest::mouseClick(view->header()->back_button(), Qt::LeftButton);
  EXPECT_EQ(backs, 1);
  // The back callback only counts and deletes nothing, so the polling has to be stopped by the
  // click itself.
  advance(3 * ChatView::POLL_INTERVAL_MS);
  EXPECT_EQ(polls(), before);

  open();
  // Taken after opening, so it already includes the new page's immediate first check.
  const std::size_t reopened = polls();
  delete view;
  // Long enough for three more polls, had the timer outlived the page.
  advance(3 * ChatView::POLL_INTERVAL_MS);
  EXPECT_EQ(polls(), reopened);
}

}  // namespace
}  // namespace zorvex::ui
