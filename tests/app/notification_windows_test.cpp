/*
 * Checks the two windows that NotificationPollerHost opens, one for grouped friend messages and
 * one for old notifications. The host gets its collaborators as callbacks, which here append a
 * line such as "nav notifications" to calls. Two tests open a window, find it among the children
 * of master and compare its labels and buttons. The other two click each button in turn and
 * compare the whole record, so a call too many or in another order fails too.
 */
#include "app/notifications/notification_poller_host.h"

#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using notification_rules::PendingNotice;

// The poller's two windows over a main window whose parts record what they are asked.
class NotificationWindowsTest : public ::testing::Test {
 protected:
  // Odd sizes give the window an exact middle pixel: x runs from 100 to 1300 and y from 50 to 850,
  // so the centre is (700, 450).
  void SetUp() override { master.setGeometry(100, 50, 1201, 801); }

  // Only the address of master is taken here. master and calls are declared below and constructed
  // later, so the host's constructor must neither use the window nor run a callback.
  NotificationPollerHost host{NotificationPollerHost::Parts{
      .window = &master,
      .show_notification_popup =
          [this](const std::string& title, const std::string& message, std::optional<std::int64_t>,
                 std::function<void()>) { calls.push_back("popup " + title + " | " + message); },
      .update_notification_badge = [this] { calls.push_back("badge"); },
      .nav = [this](std::string_view view) { calls.push_back("nav " + std::string(view)); },
      .show_store_game_details_by_id = [this](const std::string& id) { calls.push_back("game " + id); },
      .open_chat_with_friend = [this](const std::string& name) { calls.push_back("chat " + name); },
      .play_notification_sound = [this] { calls.push_back("sound"); },
      .mark_notification_read = [this](std::int64_t id) { calls.push_back("read " + std::to_string(id)); }}};

  // Hidden dialogs are passed over, so one that has closed but awaits deletion is not returned.
  QDialog* shown() const {
    for (auto* dialog : master.findChildren<QDialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  }
  static QStringList texts(const QWidget& window) {
    QStringList found;
    for (const auto* label : window.findChildren<ui::ThemedLabel*>()) found << label->text();
    return found;
  }
  static QStringList buttons(const QWidget& window) {
    QStringList found;
    for (const auto* b : window.findChildren<ui::ThemedButton*>()) found << b->text();
    return found;
  }
  static ui::ThemedButton* button(const QWidget& window, const QString& text) {
    for (auto* b : window.findChildren<ui::ThemedButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // Clicks `text` and tells whether the window closed and went.
  static bool click_closes(QDialog* window, const QString& text) {
    // Watches for deletion rather than hiding: the QPointer turns null when the dialog is
    // destroyed, and qWaitFor keeps the event loop running so that a deferred delete can happen
    // within the 5 seconds.
    QPointer<QDialog> watched = window;
    ui::ThemedButton* target = button(*window, text);
    if (target == nullptr) {
      ADD_FAILURE() << "no button " << text.toStdString();
      return false;
    }
    target->click();
    return QTest::qWaitFor([&] { return watched.isNull(); }, 5000);
  }
  // A modal window of that title and fixed size over the middle of the main window.
  void expect_centred(const QDialog& window, const QString& title, QSize size) const {
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_TRUE(window.isModal());
    EXPECT_EQ(window.size(), size);
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    // A 450 by 400 window is expected at (700 - 225, 450 - 200) = (475, 250), and a 450 by 350 one
    // at (475, 275).
    EXPECT_EQ(window.pos(), master.geometry().center() - QPoint(size.width() / 2, size.height() / 2));
  }
  // Every text whole and apart, and a picture for a reviewer.
  static void look_at(QDialog& window, std::string_view picture) {
    // Text is measured and the picture taken only once the window is exposed. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(testing::clipped_texts(window), QStringList());
    window.grab().save(testing::picture_file(picture));
  }

  QWidget master;
  std::vector<std::string> calls;
};

std::vector<FriendNotices> three_friends() {
  const auto notice = [](const std::string& from, const std::string& text) {
    return PendingNotice{from, text, "2026-12-21T12:00:00", from + "_" + text};
  };
  return {{"ola",
           {notice("ola", "Cześć! Masz chwilę, żeby zagrać dziś wieczorem w nową grę z kolegami?"),
            notice("ola", "hej"), notice("ola", "halo")}},
          {"ewa", {notice("ewa", "Dzięki za zaproszenie")}},
          {"kuba", {notice("kuba", "gramy?")}}};
}

TEST_F(NotificationWindowsTest, TheGroupedWindowListsEachFriendsFirstTwoMessagesAndTheRest) {
  int marked = 0;
  host.show_grouped_messages(three_friends(), [&] { ++marked; });
  QDialog* window = shown();
  ASSERT_NE(window, nullptr);
  expect_centred(*window, "💬 Nowe wiadomości", QSize(450, 400));
  // The counts are 3 + 1 + 1 = 5 messages from 3 friends. The long text is cut after 50
  // characters, at "w n", and "..." is added; ola's third message becomes the line for 1 more.
  EXPECT_EQ(texts(*window),
            (QStringList{"💬", "Nowe wiadomości od znajomych", "5 wiadomości od 3 znajomych",
                         "👤 ola (3 wiadomości)",
                         "  • Cześć! Masz chwilę, żeby zagrać dziś wieczorem w n...", "  • hej",
                         "  • ... i 1 więcej", "👤 ewa (1 wiadomości)", "  • Dzięki za zaproszenie",
                         "👤 kuba (1 wiadomości)", "  • gramy?"}));
  EXPECT_EQ(buttons(*window), (QStringList{"💬 Przejdź do czatu", "✅ Oznacz wszystkie jako przeczytane",
                                            "❌ Anuluj"}));
  look_at(*window, "notification_grouped_messages.png");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(marked, 0);
}

TEST_F(NotificationWindowsTest, TheGroupedWindowsButtonsCloseItAndDoTheirOneThing) {
  struct Case {
    const char* button;
    std::vector<std::string> calls;
    int marked;
  };
  // The chat opens with the first friend in the list, ola; only the middle button runs the
  // callback that counts in marked.
  for (const Case& c : {Case{"💬 Przejdź do czatu", {"chat ola"}, 0},
                        Case{"✅ Oznacz wszystkie jako przeczytane", {}, 1},
                        Case{"❌ Anuluj", {}, 0}}) {
    SCOPED_TRACE(c.button);
    calls.clear();
    int marked = 0;
    host.show_grouped_messages(three_friends(), [&] { ++marked; });
    ASSERT_NE(shown(), nullptr);
    EXPECT_TRUE(click_closes(shown(), c.button));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(marked, c.marked);
  }
}

// Six rows of five types. The two invites, ids 7 and 5, are not neighbours, yet they must end up
// as one line with the count 2, placed first because id 7 comes first. The type "game" is shown
// under its raw name.
std::vector<NotificationRow> old_rows() {
  const auto row = [](std::int64_t id, const char* type) {
    return NotificationRow{.id = id, .type = type, .title = "t", .message = "m",
                           .created_at = "2026-12-01T10:00:00"};
  };
  return {row(7, "friend_invite"), row(6, "new_game"), row(5, "friend_invite"), row(4, "game"),
          row(3, "game_update"), row(2, "new_message")};
}

TEST_F(NotificationWindowsTest, TheOldNotificationsWindowCountsTheRowsByTypeInOrderOfFirstAppearance) {
  host.show_old_notifications(old_rows());
  QDialog* window = shown();
  ASSERT_NE(window, nullptr);
  expect_centred(*window, "📬 Stare powiadomienia", QSize(450, 350));
  EXPECT_EQ(texts(*window),
            (QStringList{"📬", "📬 Masz 6 nieprzeczytanych powiadomień",
                         "Poniższe powiadomienia są starsze niż 7 dni:\n\n"
                         "• Zaproszenia do znajomych: 2\n• Nowe gry: 1\n• game: 1\n"
                         "• Aktualizacje gier: 1\n• Nowe wiadomości: 1"}));
  EXPECT_EQ(buttons(*window), (QStringList{"📋 Przejdź do powiadomień",
                                            "✅ Oznacz wszystkie jako przeczytane", "❌ Anuluj"}));
  look_at(*window, "notification_old_notifications.png");
  EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationWindowsTest, TheOldNotificationsWindowsButtonsCloseItAndDoTheirOneThing) {
  struct Case {
    const char* button;
    std::vector<std::string> calls;
  };
  // The rows are marked one by one in the order given, 7 down to 2; then the badge is refreshed
  // once and the popup comes last.
  for (const Case& c :
       {Case{"📋 Przejdź do powiadomień", {"nav notifications"}},
        Case{"✅ Oznacz wszystkie jako przeczytane",
             {"read 7", "read 6", "read 5", "read 4", "read 3", "read 2", "badge",
              "popup ✅ Przeczytane | Wszystkie stare powiadomienia zostały oznaczone jako przeczytane."}},
        Case{"❌ Anuluj", {}}}) {
    SCOPED_TRACE(c.button);
    calls.clear();
    host.show_old_notifications(old_rows());
    ASSERT_NE(shown(), nullptr);
    EXPECT_TRUE(click_closes(shown(), c.button));
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace zorvex
