/*
 * Drives a signed-in launcher window on a test database and checks that the notifications view,
 * the badge in the navigation column and the pop-up toasts agree on what is unread. Tests put rows
 * in through launcher->db() and then either open the view or call update_notification_badge()
 * before they read the badge, because a direct write goes past the window. Widgets are found by
 * their captions and label texts, so a changed wording in the view shows up here as a missing
 * widget.
 */
#include "launcher_fixture.h"

#include "app/layout/main_layout.h"
#include "app/layout/navigation_column.h"
#include "app/layout/notification_badge.h"
#include "app/layout/sidebar.h"
#include "app/notifications/notifications_view.h"
#include "ui/chrome/toast_manager.h"
#include "ui/chrome/toast_notification.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/shell/content_area.h"

#include <QLabel>
#include <QTest>

namespace zorvex::testing {
namespace {

class NotificationsTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    launcher = signed_in_launcher();
  }
  // The window goes before the base fixture is torn down, so that it does not outlive what the
  // base set up for it.
  void TearDown() override {
    launcher.reset();
    LauncherTest::TearDown();
  }

  NotificationBadge* badge() const {
    return launcher->main_layout()->sidebar()->navigation()->badge();
  }
  // Messages are numbered from 0, so add(120) ends with "wiadomość 119", which is how a test
  // recognises the newest row.
  void add(int count, const std::string& title = "Nowa gra") {
    for (int i = 0; i < count; ++i)
      launcher->db().add_notification("game", title, "wiadomość " + std::to_string(i));
  }
  // isVisibleTo() asks whether a button would show if the content area did, so the count is right
  // even when the window itself was not put on screen, and hidden buttons are left out.
  std::vector<ui::ThemedButton*> read_buttons() const {
    std::vector<ui::ThemedButton*> found;
    for (auto* b : launcher->content()->findChildren<ui::ThemedButton*>())
      if (b->text() == "Przeczytane" && b->isVisibleTo(launcher->content())) found.push_back(b);
    return found;
  }
  // The texts come in the order of the object tree, not by position on the screen; index
  // comparisons rely on a notification's labels being neighbours in that tree.
  QStringList content_texts() const {
    QStringList texts;
    for (const auto* label : launcher->content()->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }

  std::unique_ptr<ZorvexLauncher> launcher;
};

TEST_F(NotificationsTest, TheViewListsAtMostFiftyAndMarkingOneReadKeepsTheBadgeAt99Plus) {
  add(120);
  launcher->nav("notifications");
  settle();
  EXPECT_EQ(read_buttons().size(), 50u);
  EXPECT_EQ(badge()->text(), "99+");
  // Newest first: the last one added heads the list, with its time as date "T" hours:minutes.
  const QStringList texts = content_texts();
  // Every row has the same title, so indexOf() finds the top one and the message must come right
  // after it. If both texts were missing, -1 would be compared with 0 and the check would still
  // fail.
  EXPECT_EQ(texts.indexOf("wiadomość 119"), texts.indexOf("Nowa gra") + 1);
  const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d$)");
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [&](const QString& t) { return stamp.match(t).hasMatch(); }))
      << texts.join("|").toStdString();

  QTest::mouseClick(read_buttons().front(), Qt::LeftButton);
  settle();
  // The list is not topped up from the rows beyond the first fifty: 50 - 1 leaves 49, while the
  // database still counts 120 - 1 = 119, which is above 99 and keeps the badge text as it was.
  EXPECT_EQ(read_buttons().size(), 49u);
  EXPECT_EQ(launcher->db().get_notification_count(), 119);
  EXPECT_EQ(badge()->text(), "99+");
  EXPECT_FALSE(badge()->isHidden());

  // This write bypasses the view, so the badge learns of it through the explicit refresh on the
  // next line.
  launcher->db().mark_all_notifications_read();
  launcher->update_notification_badge();
  EXPECT_TRUE(badge()->isHidden());
}

TEST_F(NotificationsTest, WithoutUnreadNotificationsTheViewSaysSo) {
  launcher->nav("notifications");
  EXPECT_TRUE(content_texts().contains("Brak powiadomień"));
  EXPECT_TRUE(read_buttons().empty());
  EXPECT_TRUE(badge()->isHidden());
}

TEST_F(NotificationsTest, APopUpTakesItsTypeFromTheTitleAndMarksItsNotificationReadAtOnce) {
  const auto game = launcher->db().add_notification("game", "🎮 Nowa gra!", "Kosmiczne wojny");
  const auto message = launcher->db().add_notification("message", "💬 Nowa wiadomość!", "cześć");
  launcher->update_notification_badge();
  EXPECT_EQ(badge()->text(), "2");

  launcher->show_notification_popup("🎮 Nowa gra!", "Kosmiczne wojny", game);
  EXPECT_EQ(badge()->text(), "1");
  launcher->show_notification_popup("💬 Nowa wiadomość!", "cześć", message);
  EXPECT_TRUE(badge()->isHidden());
  // Without an id there is no row to mark, yet the toast appears all the same; it is the third one
  // counted below.
  launcher->show_notification_popup("Bez wpisu", "nic do oznaczenia");

  const auto toasts = launcher->toast_manager()->toasts();
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[0]->type(), "game");
  EXPECT_EQ(toasts[0]->title(), "🎮 Nowa gra!");
  EXPECT_EQ(toasts[0]->message(), "Kosmiczne wojny");
  // The row was stored as "message", but the pop-up is given just title, text and id. The title
  // holds none of the words that select another type, so the toast falls back to "info".
  EXPECT_EQ(toasts[1]->type(), "info");
  EXPECT_EQ(toasts[2]->type(), "info");
}

TEST_F(NotificationsTest, ADatabaseThatFailsCostsAConsoleLineAndTheBadgeKeepsItsValue) {
  add(3);
  launcher->update_notification_badge();
  // An ASSERT, because the later checks that the badge still says "3" mean nothing unless it said
  // so before the table was broken.
  ASSERT_EQ(badge()->text(), "3");
  // The window's workers open the database on their own handles, and every opening makes a
  // missing table again: the table is replaced by one that no query of the window can read.
  launcher->db()._execute("ALTER TABLE notifications RENAME TO notifications_gone", {}, true, false);
  launcher->db()._execute("CREATE TABLE notifications (unrelated INTEGER)", {}, true, false);

  launcher->nav("notifications");
  EXPECT_TRUE(content_texts().contains("⚠️ Nie można odczytać powiadomień"));
  // A failed read must not look like zero unread notifications, which would hide the badge.
  EXPECT_EQ(badge()->text(), "3");
  EXPECT_FALSE(badge()->isHidden());
  EXPECT_TRUE(console.contains("⚠️ Błąd odczytu powiadomień"));

  // Marking the row fails here, but the toast is shown regardless: the failure costs a console
  // line and not the pop-up.
  launcher->show_notification_popup("🎮 Nowa gra!", "x", 1);
  EXPECT_EQ(launcher->toast_manager()->toasts().size(), 1u);
  EXPECT_TRUE(console.contains("⚠️ Nie można oznaczyć powiadomienia"));
}

}  // namespace
}  // namespace zorvex::testing
