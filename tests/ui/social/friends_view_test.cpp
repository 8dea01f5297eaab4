/*
 * Drives one user's friends page, "ala", against a fake HTTPS server whose answers the tests
 * script. Workers fetch the lists, their results return as posts that run_until pumps, and the
 * view's timers follow the dispatcher's virtual time, so polling, debouncing and card batches can
 * be checked to the millisecond. A test sets its answers, calls open(), acts on the view, waits,
 * and then reads labels, recorded dialogs or request counts. Answers that the first load should
 * see have to be set before open().
 */
#include "ui/social/friends_view.h"

#include "core/task_group.h"
#include "net/http_client.h"
#include "social/chat_file_lock.h"
#include "social/group_chat_manager.h"
#include "social/social_manager.h"
#include "social/social_server.h"
#include "support/console_capture.h"
#include "support/manual_clock.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/run_posts.h"
#include "ui/social/group_invite_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zorvex::testing {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Serves both as the key for scripted answers and as the key for counting requests.
constexpr const char* FRIENDS = "GET /api/friends/ala";

// The count includes "ala", who comes first as admin: 3 gives ala, gracz1 and gracz2. Other
// members carry no role.
std::string members_json(int count) {
  Json members = Json::array();
  members.push_back({{"username", "ala"}, {"role", "admin"}});
  for (int i = 1; i < count; ++i) members.push_back({{"username", "gracz" + std::to_string(i)}});
  return Json{{"members", members}}.dump();
}

// 120 friends: "kosmo1" to "kosmo7" and "gracz008" to "gracz120".
Json many_friends() {
  Json friends = Json::array();
  for (int i = 1; i <= 120; ++i) {
    char name[16];
    // The zero padding keeps names at eight characters at most, well within the buffer, and only
    // the first seven contain "kosmo", which the search test counts on.
    std::snprintf(name, sizeof name, i <= 7 ? "kosmo%d" : "gracz%03d", i);
    friends.push_back({{"username", name}, {"status", "offline"}});
  }
  return friends;
}

class FriendsViewTest : public ::testing::Test {
 protected:
  // Sets the default world: one friend online, one invitation, no groups. Tests override single
  // answers afterwards.
  void SetUp() override {
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    ui::set_dispatcher(dispatcher);
    previous_runner_ = ui::set_dialog_runner([this](const ui::DialogRequest& request) {
      dialogs.push_back(request);
      return ui::DialogAnswer{true, {}};
    });
    answer_lists(Json::array({{{"username", "ola"}, {"status", "online"}}}),
                 Json::array({{{"from", "ewa"}, {"timestamp", "2026-12-21T10:05:00Z"}}}));
    server.answer("GET /api/groups/ala", {200, R"({"groups": []})"});
    server.answer("GET /api/groups/invites/ala", {200, R"({"invites": []})"});
  }
  // The view goes first so that no new loads start, then the workers finish, and settle() clears
  // what they left behind. The dispatcher is taken away only after that, since a worker may still
  // post until it is done.
  void TearDown() override {
    view.reset();
    tasks.wait();
    settle();
    ui::set_dialog_runner(std::move(previous_runner_));
    ui::set_dispatcher(nullptr);
  }

  // Both lists travel in one answer, so a new friend list replaces the invitations too. Leaving
  // out the second argument empties them.
  void answer_lists(const Json& friends, const Json& pending = Json::array()) {
    server.answer(FRIENDS, {200, Json{{"friends", friends}, {"pendingInvites", pending}}.dump()});
  }
  // Runs while the fixture is still being constructed, from the initialiser of social. It may use
  // only members declared above that one: server, home and social_clock.
  SocialManager::Options social_options() {
    SocialManager::Options o;
    o.api_url = server.origin();
    o.username = [] { return std::optional<std::string>("ala"); };
    o.cache_dir = home / "cache";
    o.clock = &social_clock;
    return o;
  }
  // The view built and its first loads shown.
  void open() {
    view = std::make_unique<FriendsView>(
        nullptr,
        FriendsView::Services{.social = social,
                              .group_manager = groups,
                              .tasks = tasks,
                              .username = [] { return std::optional<std::string>("ala"); },
                              .clock = &view_clock},
        FriendsView::Callbacks{
            .on_chat_open = [this](const std::string& name) { chats.push_back(name); },
            .open_group_chat = {}});
    // The size and show() matter to the tests that measure the search box, save pictures or ask
    // whether a dialog is visible.
    view->resize(1000, 700);
    view->show();
    // As this ASSERT leaves only open(), a test goes on after a failed load.
    ASSERT_TRUE(run_until([&] { return idle(); }));
  }
  bool idle() const {
    return !view->loading("friends") && !view->loading("pending") && !view->loading("groups") &&
           !view->loading("group_invites");
  }
  bool run_until(const std::function<bool()>& done) { return run_posts_until(*dispatcher, done); }
  // Moves the virtual time on in steps until `done` holds.
  bool advance_until(const std::function<bool()>& done) {
    return run_until([&] {
      dispatcher->advance(10);
      return done();
    });
  }
  static void settle() {
    // Deferred deletions are sent explicitly because processEvents() need not deliver them outside
    // a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  // Direct children that are cards (frames), in order.
  static QList<ui::ThemedFrame*> cards_in(QWidget* area) {
    settle();
    // Only direct children count as cards; frames nested inside a card would inflate the number.
    return area->findChildren<ui::ThemedFrame*>(Qt::FindDirectChildrenOnly);
  }
  static QStringList texts_in(QWidget* area) {
    settle();
    QStringList texts;
    for (const auto* label : area->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
  // Does not settle first, unlike the two helpers above, so buttons already due for deletion would
  // still be listed.
  static QStringList buttons_in(QWidget* area) {
    QStringList texts;
    for (const auto* button : area->findChildren<ui::ThemedButton*>()) texts << button->text();
    return texts;
  }
  QWidget* friends_area() const { return view->friends_list()->content(); }
  std::vector<std::string> dialog_texts() const {
    std::vector<std::string> texts;
    for (const auto& d : dialogs) texts.push_back((d.title + " / " + d.text).toStdString());
    return texts;
  }

  SocialServer server;
  TempDir home;
  // Kept apart from view_clock so that a test can age the view's cache while the client's stays as
  // it is.
  ManualClock social_clock;
  ManualClock view_clock;
  ChatFileLock file_lock;
  SocialManager social{file_lock, social_options()};
  // Gets no manual clock, so tests drop its cached lists with invalidate() instead of moving time.
  GroupChatManager groups{GroupChatManager::Options{.api_url = server.origin()}};
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
  ConsoleCapture console;
  std::vector<ui::DialogRequest> dialogs;
  std::vector<std::string> chats;
  TaskGroup tasks;  // after what its workers use
  std::unique_ptr<FriendsView> view;

 private:
  ui::DialogRunner previous_runner_;
};

TEST_F(FriendsViewTest, TheTabsTheFirstListsAndTheSocialLoopFollowTheView) {
  open();
  QStringList tabs;
  for (int i = 0; i < view->tabs()->count(); ++i) tabs << view->tabs()->tabText(i);
  EXPECT_EQ(tabs, FriendsView::TAB_NAMES);
  EXPECT_EQ(view->tabs()->currentIndex(), 0);
  EXPECT_TRUE(console.contains("✅ FriendsView zoptymalizowany - polling co 5s"));
  EXPECT_TRUE(social.is_running());

  EXPECT_TRUE(texts_in(friends_area()).contains("ola"));
  EXPECT_TRUE(texts_in(friends_area()).contains("● Online"));
  EXPECT_EQ(view->counter()->text(), "(1 znajomych)");
  // The search box shows what it is for whole: its room is its width less the border (1), the
  // padding (8) and the line edit's own margin (2) on each side.
  const ui::ThemedEntry* search = view->search_box();
  // The frame takes 2 * (1 + 8 + 2) = 22 pixels, so a box 200 wide would leave 178 for the
  // placeholder.
  EXPECT_LE(search->fontMetrics().horizontalAdvance(search->placeholderText()),
            search->width() - 2 * (1 + 8 + 2))
      << search->placeholderText().toStdString();
  // The invitations load with the friends now, not at the first poll of their tab.
  EXPECT_TRUE(texts_in(view->pending_list()->content()).contains("👤 ewa"));
  EXPECT_TRUE(texts_in(view->pending_list()->content()).contains("📅 21.12.2026 10:05"));
  EXPECT_TRUE(texts_in(view->groups_area()).contains("Nie jesteś w żadnej grupie"));
  EXPECT_TRUE(texts_in(view->group_invites_area()).contains("Brak zaproszeń do grup"));

  for (auto* button : friends_area()->findChildren<ui::ThemedButton*>())
    if (button->text() == "💬") button->click();
  EXPECT_EQ(chats, std::vector<std::string>{"ola"});

  // The fixture owns the client, which outlives the view here, so its loop has to be stopped by
  // the view's own destruction.
  view.reset();
  EXPECT_FALSE(social.is_running());
}

TEST_F(FriendsViewTest, OfAHundredAndTwentyFriendsFiftyCardsComeTenEveryFiftyMsAndSearchNarrows) {
  answer_lists(many_friends());
  view_clock.advance(0ms);
  open();
  // The first ten cards come with the load itself, without waiting for a timer.
  EXPECT_EQ(cards_in(friends_area()).size(), 10);
  dispatcher->advance(49);
  EXPECT_EQ(cards_in(friends_area()).size(), 10);
  dispatcher->advance(1);
  EXPECT_EQ(cards_in(friends_area()).size(), 20);
  // Three more batches of ten at 50 ms each: 20 + 30 = 50, reached 200 ms after the load.
  dispatcher->advance(150);
  EXPECT_EQ(cards_in(friends_area()).size(), 50);
  // Fifty is the cap. More time adds no cards, while the counter still tells the full 120.
  dispatcher->advance(500);
  EXPECT_EQ(cards_in(friends_area()).size(), 50);
  EXPECT_EQ(view->counter()->text(), "(120 znajomych)");
  view->grab().save(picture_file("friends_view_friends.png"));

  view->search_box()->setText(" KOSMO");
  // One millisecond short of the delay, the old cards must still stand.
  dispatcher->advance(FriendsView::DEBOUNCE_DELAY - 1);
  EXPECT_EQ(cards_in(friends_area()).size(), 50);
  dispatcher->advance(1);
  // Seven matches fit into the first batch, so no further tick is needed.
  EXPECT_EQ(cards_in(friends_area()).size(), 7);
  EXPECT_EQ(view->counter()->text(), "(7/120 znalezionych)");

  view->search_box()->setText("nikt");
  dispatcher->advance(FriendsView::DEBOUNCE_DELAY);
  EXPECT_TRUE(texts_in(friends_area()).contains("Brak znajomych"));
  EXPECT_EQ(view->counter()->text(), "(0/120 znalezionych)");
}

TEST_F(FriendsViewTest, AFriendSeenBeforeShowsTheDateEvenWhenOnline) {
  answer_lists(Json::array({{{"username", "ola"}, {"status", "online"},
                             {"lastSeen", "2026-12-20T18:30:00"}},
                            {{"status", "offline"}}}));
  open();
  const QStringList texts = texts_in(friends_area());
  EXPECT_TRUE(texts.contains("Ostatnio: 2026-12-20"));
  // The second record has no username and still gets a card, under a substitute name.
  EXPECT_TRUE(texts.contains("Unknown"));
  EXPECT_TRUE(texts.contains("● Offline"));
}

TEST_F(FriendsViewTest, GroupCardsCarryTheButtonsOfTheUsersRole) {
  server.answer("GET /api/groups/ala",
                {200, R"({"groups": [{"id": "g1", "name": "Moja", "owner": "ala", "memberCount": 3},
                                     {"id": "g2", "name": "Cudza", "owner": "ola"},
                                     {"id": "g3", "name": "Bez właściciela"}]})"});
  server.answer("GET /api/groups/g1/members", {200, members_json(3)});
  // "ala" has no role in this list, so she counts as a plain member of g2.
  server.answer("GET /api/groups/g2/members",
                {200, R"({"members": [{"username": "ola", "role": "admin"}, {"username": "ala"}]})"});
  server.answer("GET /api/groups/invites/ala",
                {200, R"({"invites": [{"groupId": "g7", "groupName": "Kosmos", "invitedBy": "ewa"}]})"});
  open();
  const auto cards = cards_in(view->groups_area());
  ASSERT_EQ(cards.size(), 3);
  // Her own group offers inviting but not leaving, the other's group the reverse, and the one
  // without an owner neither.
  EXPECT_EQ(buttons_in(cards[0]), QStringList({"💬 Otwórz", "➕ Zaproś"}));
  EXPECT_EQ(buttons_in(cards[1]), QStringList({"💬 Otwórz", "🚪 Opuść"}));
  EXPECT_EQ(buttons_in(cards[2]), QStringList({"💬 Otwórz"}));
  EXPECT_TRUE(texts_in(cards[0]).contains("3/40 członków"));
  // The number comes from the group's memberCount, not from the member list: g2 lacks the field
  // and shows 0 although its list has two names.
  EXPECT_TRUE(texts_in(cards[1]).contains("0/40 członków"));
  EXPECT_TRUE(texts_in(view->group_invites_area()).contains("Zaprosił: ewa"));
  view->tabs()->setCurrentIndex(2);
  settle();
  view->grab().save(picture_file("friends_view_groups.png"));

  // Without the main window's hand-over the open button says which chat it would open.
  cards[1]->findChildren<ui::ThemedButton*>().front()->click();
  // open() leaves open_group_chat empty, which is what leads to this dialog.
  EXPECT_EQ(dialog_texts().back(), "Info / Otwieranie czatu: Cudza");
}

TEST_F(FriendsViewTest, TheInviteDialogOpensAtOnceAndAtFortyMembersOffersOnlyTheWarning) {
  open();
  // The limit itself and one below it. At 40 the form is gone; at 39 it is still there.
  for (const int members : {40, 39}) {
    SCOPED_TRACE(members);
    // Otherwise the second round could be served the 40 members cached by the first.
    groups.invalidate(GroupChatManager::CacheKind::Members);
    server.answer("GET /api/groups/g1/members", {200, members_json(members)});
    view->show_invite_dialog("g1", "Ekipa");
    auto* dialog = view->findChild<social_views::GroupInviteDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Zaproś do: Ekipa");
    // The dialog is up before the member list has arrived, hence the dots in place of a number.
    EXPECT_EQ(dialog->members_label()->text(), "Członkowie: …");
    const QString counted = QString("Członkowie: %1/40").arg(members);
    ASSERT_TRUE(run_until([&] { return dialog->members_label()->text() == counted; }));
    if (members == 40) {
      EXPECT_EQ(buttons_in(dialog), QStringList({"Zamknij"}));
      EXPECT_TRUE(texts_in(dialog).contains("⚠️ Osiągnięto limit członków!"));
      EXPECT_EQ(dialog->name_box(), nullptr);
      // The closed dialog has to be deleted before the next round, or findChild could return it
      // instead of the new one.
      dialog->close();
      settle();
      continue;
    }
    EXPECT_EQ(buttons_in(dialog), QStringList({"Zamknij", "✉️ Wyślij zaproszenie"}));
    dialog->send();
    // An empty name is refused on the spot, without a request, so there is nothing to wait for.
    EXPECT_EQ(dialog_texts().back(), "Uwaga / Podaj nazwę użytkownika");

    server.answer("POST /api/groups/invite", {400, R"({"error": "Użytkownik już jest w grupie"})"});
    dialog->name_box()->setText("ola");
    dialog->send();
    ASSERT_TRUE(run_until([&] { return dialog_texts().back() == "Błąd / Użytkownik już jest w grupie"; }));
    // After a refusal the dialog stays open with the name still typed, and the second send() below
    // reuses it.
    EXPECT_TRUE(dialog->isVisible());

    server.answer("POST /api/groups/invite", {200, R"({"success": true})"});
    dialog->send();
    ASSERT_TRUE(run_until([&] { return dialog_texts().back() == "Sukces / ✅ Zaproszenie wysłane do ola"; }));
    settle();
    // Success closes the dialog and deletes it.
    EXPECT_EQ(view->findChild<social_views::GroupInviteDialog*>(), nullptr);
  }
}

TEST_F(FriendsViewTest, EachListHasItsOwnLoadingFlagAndALoadAskedWhileLoadingRunsOnceAfter) {
  open();
  server.forget_requests();
  // Held answers keep the loads in flight, so the asks below are sure to meet a running one.
  server.hold();
  view->load_friends(true);
  EXPECT_TRUE(view->loading("friends"));
  EXPECT_EQ(view->status_line()->text(), "🔄 Ładowanie znajomych...");
  view->load_pending(true);
  EXPECT_TRUE(view->loading("pending"));  // not dropped by the friends' load
  view->load_friends(true);
  view->load_friends(false);
  server.release();
  ASSERT_TRUE(run_until([&] { return idle(); }));
  // Three asks for the friends make two requests: the first runs, and the other two merge into
  // one.
  EXPECT_EQ(server.count(FRIENDS), 2u);  // the load, and once more for the asks meanwhile
  EXPECT_EQ(view->status_line()->text(), "✅ Załadowano");
  dispatcher->advance(FriendsView::STATUS_CLEAR_DELAY);
  EXPECT_EQ(view->status_line()->text(), "");
}

TEST_F(FriendsViewTest, RefreshAllReloadsEveryListInTurnAndSaysSo) {
  open();
  answer_lists(Json::array({{{"username", "ola"}}, {{"username", "ewa"}}}),
               Json::array({{{"from", "jan"}}}));
  server.answer("GET /api/groups/ala", {200, R"({"groups": [{"id": "g1", "name": "Nowa"}]})"});
  server.forget_requests();
  // Holding the answers leaves time to see the first status text before the loads can finish.
  server.hold();
  view->refresh_all();
  EXPECT_EQ(view->status_line()->text(), "🔄 Odświeżanie...");
  server.release();
  ASSERT_TRUE(advance_until([&] { return view->status_line()->text() == "✅ Odświeżono"; }));
  // The status text alone is not taken as proof that the lists are filled, so the loading flags
  // are awaited as well.
  ASSERT_TRUE(run_until([&] { return idle(); }));
  EXPECT_EQ(view->counter()->text(), "(2 znajomych)");
  EXPECT_TRUE(texts_in(view->pending_list()->content()).contains("👤 jan"));
  EXPECT_TRUE(texts_in(view->groups_area()).contains("👥 Nowa"));
  EXPECT_GE(server.count(FRIENDS), 2u);  // the client's refresh and the forced friend list
  EXPECT_EQ(server.count("GET /api/groups/ala"), 1u);
}

TEST_F(FriendsViewTest, PollingReloadsOnlyTheSelectedTabThroughTheViewsCache) {
  open();
  // The requests made by open() would otherwise be counted along with those of the polls.
  server.forget_requests();
  dispatcher->advance(FriendsView::POLL_INTERVAL);  // friends tab: the view's copy is fresh
  EXPECT_EQ(server.count(FRIENDS), 0u);
  view_clock.advance(FriendsView::CACHE_TTL);
  dispatcher->advance(FriendsView::POLL_INTERVAL);
  ASSERT_TRUE(run_until([&] { return idle(); }));
  // One in total, which also shows that the earlier poll did not send a request late.
  EXPECT_EQ(server.count(FRIENDS), 1u);

  view->tabs()->setCurrentIndex(3);  // "➕ Dodaj znajomego": nothing to load
  // The cache is aged on purpose: if this tab loaded friends at all, three polls would now show up
  // as requests.
  view_clock.advance(FriendsView::CACHE_TTL);
  dispatcher->advance(3 * FriendsView::POLL_INTERVAL);
  ASSERT_TRUE(run_until([&] { return idle(); }));
  EXPECT_EQ(server.count(FRIENDS), 1u);

  view->tabs()->setCurrentIndex(2);  // groups: both lists, through the group client's cache
  // Without this the poll would be answered from the group client's cache and no request would be
  // seen.
  groups.invalidate(GroupChatManager::CacheKind::Groups);
  dispatcher->advance(FriendsView::POLL_INTERVAL);
  ASSERT_TRUE(run_until([&] { return idle(); }));
  EXPECT_EQ(server.count("GET /api/groups/ala"), 1u);
}

TEST_F(FriendsViewTest, InvitingAFriendChecksTheNameFirstAndReportsTheServersAnswer) {
  open();
  const struct {
    const char* typed;
    const char* error;
  } refused[] = {{"   ", "Wpisz nazwę użytkownika"}, {" ALA ", "Nie możesz dodać samego siebie!"}};
  // Names are trimmed before the check and compared without case, so " ALA " is the user herself.
  // Neither input may reach the server.
  for (const auto& c : refused) {
    view->add_name_box()->setText(c.typed);
    view->send_request();
    EXPECT_EQ(view->add_error_line()->text(), c.error);
  }
  EXPECT_EQ(server.count("POST /api/friends/add"), 0u);

  server.answer("POST /api/friends/add", {404, R"({"error": "Nie znaleziono użytkownika"})"});
  view->add_name_box()->setText("nikt");
  view->send_request();
  // The box is locked while the request runs; its unlocking marks the end of a failed attempt.
  EXPECT_FALSE(view->add_name_box()->isEnabled());
  ASSERT_TRUE(run_until([&] { return view->add_name_box()->isEnabled(); }));
  EXPECT_EQ(view->add_error_line()->text(), "Nie znaleziono użytkownika");

  // An empty body with status 200 counts as success.
  server.answer("POST /api/friends/add", {200, ""});
  view->add_name_box()->setText("jan");
  view->send_request();
  // The old error goes away as soon as the new request is sent, before any answer.
  EXPECT_EQ(view->add_error_line()->text(), "");
  ASSERT_TRUE(run_until([&] { return view->add_name_box()->text().isEmpty(); }));
  EXPECT_EQ(dialog_texts().back(), "Sukces / Zaproszenie do jan zostało wysłane!");
}

TEST_F(FriendsViewTest, AnsweringAnInvitationAndRemovingAFriendReloadTheLists) {
  open();
  server.answer("POST /api/friends/respond", {200, ""});
  server.answer("DELETE /api/friends/remove", {200, ""});
  // No pending list is passed, so ewa moves from the invitations to the friends in one answer.
  answer_lists(Json::array({{{"username", "ola"}}, {{"username", "ewa"}}}));
  view->respond("ewa", true);
  ASSERT_TRUE(run_until([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialog_texts().back(), "Sukces / Zaproszenie obsłużone!");
  // The dialog can come before the reload is done, so both the flags and the new count are
  // awaited.
  ASSERT_TRUE(run_until([&] { return idle() && view->counter()->text() == "(2 znajomych)"; }));
  EXPECT_TRUE(texts_in(view->pending_list()->content()).contains("Brak zaproszeń"));

  answer_lists(Json::array({{{"username", "ewa"}}}));
  view->remove_friend("ola");
  // The question is asked and answered within the call itself, so it is already recorded here.
  EXPECT_EQ(dialog_texts().back(), "Potwierdzenie / Czy na pewno usunąć ola ze znajomych?");
  // The three are the answered invitation, the question and the report of the removal.
  ASSERT_TRUE(run_until([&] { return dialogs.size() == 3; }));
  EXPECT_EQ(dialog_texts().back(), "Sukces / Usunięto ola ze znajomych");
  ASSERT_TRUE(run_until([&] { return idle() && view->counter()->text() == "(1 znajomych)"; }));
}

}  // namespace
}  // namespace zorvex::testing
