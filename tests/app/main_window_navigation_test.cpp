/*
 * Checks what the launcher's main window shows after navigation, typing, shortcut keys and
 * notices. The NavigationTest fixture signs in, registers recording views as the store and the
 * library and opens the store; a test then acts through nav(), a click or a key and reads back the
 * widgets and the views' counters. Two tests use LauncherTest directly, one because nobody may be
 * signed in and one because it must hold the server's probe before the launcher exists. After a
 * change of view, settle() comes before any look at the content.
 */
#include "launcher_fixture.h"

#include "app/layout/header_bar.h"
#include "app/layout/main_layout.h"
#include "app/layout/navigation_column.h"
#include "app/layout/notification_badge.h"
#include "app/layout/sidebar.h"
#include "app/layout/status_bar.h"
#include "app/layout/user_card.h"
#include "app/navigation/view_table.h"
#include "app/shortcuts/shortcuts_help_window.h"
#include "ui/chrome/toast_notification.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"
#include "ui/shell/content_area.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace zorvex::testing {
namespace {

// A signed-in main interface whose store and library are recording views.
class NavigationTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    launcher = signed_in_launcher();
    auto store_view = std::make_unique<RecordingView>("🏪 Sklep");
    auto library_view = std::make_unique<RecordingView>("📚 Biblioteka");
    // The raw pointers are taken before the moves below, which leave both unique_ptrs empty; the
    // tests read the views' counters through them.
    store = store_view.get();
    library = library_view.get();
    launcher->navigator().register_view("store", std::move(store_view));
    launcher->navigator().register_view("library", std::move(library_view));
    launcher->navigator().set_presence(&presence);
    // Opens the store once, so its build count is already 1 when a test begins.
    launcher->nav("store");
    presence.calls.clear();
  }
  // The launcher must go first: its navigator was given the address of presence, and presence,
  // declared after launcher, would otherwise be destroyed before it.
  void TearDown() override {
    launcher.reset();
    LauncherTest::TearDown();
  }

  MainLayout& layout() const { return *launcher->main_layout(); }
  ui::ThemedButton* button(std::string_view view) const {
    return layout().sidebar()->navigation()->buttons().at(std::string(view));
  }
  QStringList content_texts() const {
    QStringList texts;
    for (const auto* label : layout().content()->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
  // Enters one character at a time and lets 50 ms pass after each, the last one included, so on
  // return the last keystroke is already 50 ms old.
  void type(const QString& text) {
    for (const QChar c : text) {
      layout().header()->search_entry()->insert(c);
      dispatcher->advance(50);
    }
  }

  std::unique_ptr<ZorvexLauncher> launcher;
  RecordingView* store = nullptr;
  RecordingView* library = nullptr;
  RecordingPresence presence;
};

TEST_F(NavigationTest, NavHighlightsItsButtonRebuildsTheContentAndTellsThePresence) {
  struct Case {
    std::string view;
    QString title;
    QStringList content;
    std::vector<std::string> presence;
  };
  // Each row differs from the view shown before it, starting from the store that SetUp opened, so
  // each nav() is a real change. The empty content of "friends" makes mid(0, 0) compare two empty
  // lists; its title, highlight and presence calls are what count there.
  const std::vector<Case> cases = {
      {"library", "📚 Biblioteka", {"📚 Biblioteka"}, {"library"}},
      {"friends", "👥 Znajomi", {}, {}},
      {"notifications", "🔔 Powiadomienia", {"Brak powiadomień"}, {}},
      {"settings", "⚙️ USTAWIENIA", {"🌌 Tło"}, {}},
      {"store", "🏪 Sklep", {"🏪 Sklep"}, {"store"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    presence.calls.clear();
    launcher->nav(c.view);
    settle();
    EXPECT_EQ(launcher->current_view(), c.view);
    EXPECT_EQ(layout().header()->title()->text(), c.title);
    // The view's first texts: enough to tell which view fills the area.
    EXPECT_EQ(content_texts().mid(0, c.content.size()), c.content);
    EXPECT_EQ(presence.calls, c.presence);
    // Goes through the whole table, not just the open view, so a highlight left on the previous
    // button fails too.
    for (const ViewEntry& entry : VIEWS) {
      const ui::ButtonStyle& style = button(entry.key)->button_style();
      const bool shown = entry.key == c.view;
      EXPECT_EQ(style.fill, shown ? std::string(ui::COLORS["accent"]) : "transparent");
      EXPECT_EQ(style.text_color, shown ? "black" : std::string(ui::COLORS["text"]));
    }
  }
  // One build from SetUp and one from the last case make two for the store; the library was opened
  // once.
  EXPECT_EQ(store->builds, 2);
  EXPECT_EQ(library->builds, 1);

  launcher->nav("nieznany");
  settle();
  EXPECT_TRUE(content_texts().isEmpty());
}

// A view without a sidebar entry whose button hands over to the next view, as a chat's back
// button does; it counts after the hand-over, so it must still exist then.
class HandOverView : public RecordingView {
 public:
  HandOverView(QString title, std::function<void()> hand_over)
      : RecordingView(title), title_(std::move(title)), hand_over_(std::move(hand_over)) {}
  void build(ui::ViewHost& host) override {
    RecordingView::build(host);
    auto* button = new QPushButton("➡ " + title_, host.content());
    QObject::connect(button, &QPushButton::clicked, button, [this] {
      hand_over_();
      ++hand_overs;
    });
    host.content()->column()->addWidget(button);
  }
  // Finds the first QPushButton at any depth, or null when there is none; the callers dereference
  // the result at once, so a HandOverView must be on screen.
  static QPushButton* button_in(QWidget& area) {
    return area.findChild<QPushButton*>(QString(), Qt::FindChildrenRecursively);
  }
  int hand_overs = 0;

 private:
  QString title_;
  std::function<void()> hand_over_;
};

TEST_F(NavigationTest, AViewWithoutASidebarEntryKeepsTheHighlightAndHandsOverFromItsOwnButton) {
  launcher->nav("library");
  presence.calls.clear();
  auto group = std::make_unique<HandOverView>("👥 Grupa", [this] { launcher->nav("library"); });
  HandOverView* group_view = group.get();
  // Takes group by reference and moves it out on the click, so this hand-over can run only once
  // and group must still be in scope then.
  auto chat = std::make_unique<HandOverView>("💬 Czat", [this, &group] {
    launcher->navigator().show_unlisted("group_chat", std::move(group));
  });
  HandOverView* chat_view = chat.get();

  launcher->navigator().show_unlisted("chat", std::move(chat));
  settle();
  EXPECT_EQ(launcher->current_view(), "chat");
  EXPECT_EQ(layout().header()->title()->text(), "💬 Czat");
  EXPECT_EQ(content_texts(), QStringList{"💬 Czat"});
  EXPECT_EQ(button("library")->button_style().fill, std::string(ui::COLORS["accent"]));
  EXPECT_TRUE(presence.calls.empty());
  // A refresh goes to the view on screen, not to the one whose button is highlighted.
  launcher->refresh_current_view();
  EXPECT_EQ(chat_view->refreshes, 1);
  EXPECT_EQ(library->refreshes, 0);

  HandOverView::button_in(*layout().content())->click();
  settle();
  // Reads the chat view after the group has replaced it, so a replaced view must outlive settle().
  EXPECT_EQ(chat_view->hand_overs, 1);
  EXPECT_EQ(launcher->current_view(), "group_chat");
  EXPECT_EQ(content_texts(), QStringList{"👥 Grupa"});

  HandOverView::button_in(*layout().content())->click();
  settle();
  EXPECT_EQ(group_view->hand_overs, 1);
  EXPECT_EQ(launcher->current_view(), "library");
  EXPECT_EQ(content_texts(), QStringList{"📚 Biblioteka"});
  launcher->refresh_current_view();
  EXPECT_EQ(library->refreshes, 1);
}

TEST_F(NavigationTest, TheButtonsAndShortcutsNavigate) {
  button("library")->click();
  EXPECT_EQ(launcher->current_view(), "library");

  // Shortcuts need an active window, so the test stops here if the window system does not activate
  // it.
  launcher->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(launcher.get()));
  const std::vector<std::pair<Qt::Key, std::string>> keys = {
      {Qt::Key_S, "store"}, {Qt::Key_L, "library"}, {Qt::Key_F, "friends"},
      {Qt::Key_N, "notifications"}};
  for (const auto& [key, view] : keys) {
    QTest::keyClick(launcher.get(), key, Qt::ControlModifier);
    EXPECT_EQ(launcher->current_view(), view);
  }
  launcher->nav("library");
  QTest::keyClick(launcher.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(library->refreshes, 1);
}

// The keys reach the launcher from any of its windows: a modal one over the main window, with
// the focus in a text field, too.
TEST_F(NavigationTest, ShortcutsWorkFromAModalWindowAndItsTextField) {
  // Lives on the stack with the launcher as parent; it is destroyed when the test body ends,
  // before TearDown deletes the launcher, so Qt does not delete it a second time.
  QDialog modal(launcher.get());
  auto* field = new ui::ThemedEntry(&modal, "pole");
  modal.setModal(true);
  modal.show();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(launcher->current_view(), "library");
  EXPECT_EQ(field->text(), "");
  QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(library->refreshes, 1);
  // The final argument marks the press as an auto-repeat, so the event is built by hand instead of
  // with keyClick.
  QKeyEvent held(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, QString(), true);
  QApplication::sendEvent(field, &held);  // a held key repeats: no second refresh
  EXPECT_EQ(library->refreshes, 1);
}

// Before any sign-in the main window is hidden and the sign-in window has the keys.
TEST_F(LauncherTest, CtrlHOpensTheHelpFromTheSignInWindow) {
  const auto launcher = make_launcher();
  ASSERT_NE(sign_in_window, nullptr);
  ASSERT_FALSE(launcher->isVisible());
  QTest::keyClick(sign_in_window, Qt::Key_H, Qt::ControlModifier);
  const auto* help = launcher->findChild<ShortcutsHelpWindow*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
}

TEST_F(NavigationTest, FiveKeystrokesWithin300MsSearchOnce300MsAfterTheLast) {
  type("wiedź");
  EXPECT_EQ(store->searches, 0);
  // The keys fell at 0, 50, 100, 150 and 200 ms and type() returned at 250. Another 249 ms reaches
  // 499, which is 299 after the last key, and 1 ms more reaches 300, when the single search runs.
  dispatcher->advance(300 - 50 - 1);
  EXPECT_EQ(store->searches, 0);
  dispatcher->advance(1);
  EXPECT_EQ(store->searches, 1);
  dispatcher->advance(1000);
  EXPECT_EQ(store->searches, 1);
  EXPECT_EQ(launcher->search_text(), "wiedź");

  launcher->nav("settings");
  type("abc");
  dispatcher->advance(1000);
  EXPECT_EQ(store->searches, 1);
  EXPECT_EQ(library->searches, 0);
}

TEST_F(NavigationTest, TheSidebarCarriesTheUserCardTheButtonsInOrderAndAHiddenBadge) {
  EXPECT_EQ(layout().sidebar()->width(), Sidebar::WIDTH);
  UserCard* card = layout().sidebar()->user_card();
  ASSERT_NE(card, nullptr);
  QStringList card_texts;
  for (const auto* label : card->findChildren<QLabel*>()) card_texts << label->text();
  EXPECT_TRUE(card_texts.contains("kosmonauta"));
  EXPECT_EQ(card->stats_button()->text(), "📊 STATYSTYKI");

  QStringList buttons;
  for (auto* b : layout().sidebar()->navigation()->findChildren<ui::ThemedButton*>())
    buttons << b->text();
  EXPECT_EQ(buttons, QStringList({"🏪 SKLEP", "📚 BIBLIOTEKA", "👥 ZNAJOMI", "🔔 POWIADOMIENIA",
                                  "⚙️ USTAWIENIA"}));
  NotificationBadge* badge = layout().sidebar()->navigation()->badge();
  EXPECT_TRUE(badge->isHidden());

  // The rows go straight into the database, so the badge is told to recount afterwards. 120 is
  // more than it spells out, hence "99+".
  for (int i = 0; i < 120; ++i) launcher->db().add_notification("game", "Nowa gra", "x");
  launcher->update_notification_badge();
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->text(), "99+");
}

// The probe's answer is held at the server, so the first look always comes before it.
TEST_F(LauncherTest, TheStatusBarShowsReadyUntilTheFreshProbeAnswers) {
  hold_health();
  const auto launcher = signed_in_launcher();
  const ui::ThemedLabel* status = launcher->main_layout()->status_bar()->label();
  dispatcher->run_due();
  EXPECT_EQ(status->text(), StatusBar::READY_TEXT);

  release_health();
  ASSERT_TRUE(dispatcher->run_until([&] { return status->text() != StatusBar::READY_TEXT; }));
  EXPECT_EQ(status->text(), "🟢 Serwer online | Discord: ✅");
  EXPECT_EQ(status->label_style().text_color, std::string(ui::COLORS["success"]));
  EXPECT_EQ(launcher->main_layout()->status_bar()->dot()->frame_style().fill,
            std::string(ui::COLORS["success"]));
  launcher->main_layout()->status_bar()->set_status("🟡 Tryb offline", "warning");
  EXPECT_EQ(launcher->main_layout()->status_bar()->dot()->frame_style().fill,
            std::string(ui::COLORS["warning"]));
}

TEST_F(NavigationTest, CtrlHOpensTheShortcutsHelpWithItsRows) {
  launcher->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(launcher.get()));
  QTest::keyClick(launcher.get(), Qt::Key_H, Qt::ControlModifier);
  auto* help = launcher->findChild<ShortcutsHelpWindow*>();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->windowTitle(), "Skróty klawiszowe");
  EXPECT_EQ(help->size(), QSize(400, 350));
  EXPECT_TRUE(help->isModal());

  const auto* grid = help->findChild<QGridLayout*>();
  ASSERT_NE(grid, nullptr);
  QStringList rows;
  for (int row = 0; row < grid->rowCount(); ++row) {
    // itemAtPosition returns null for an empty cell, so this relies on a QLabel in columns 0 and 1
    // of each row; row 0 gives "Ctrl + S" and "Sklep", joined with a space.
    const auto text = [&](int column) {
      return static_cast<QLabel*>(grid->itemAtPosition(row, column)->widget())->text();
    };
    rows << text(0) + " " + text(1);
  }
  EXPECT_EQ(rows, QStringList({"Ctrl + S Sklep", "Ctrl + L Biblioteka", "Ctrl + F Znajomi",
                               "Ctrl + U Sprawdź aktualizacje", "Ctrl + R Odśwież",
                               "Ctrl + H Ta pomoc", "Ctrl + Q Wyjście z launchera"}));

  // A QPointer becomes null when its object is destroyed, so this tells a deleted window from one
  // that is merely hidden; help must not be used once settle() has run.
  QPointer<ShortcutsHelpWindow> alive = help;
  for (auto* b : help->findChildren<QPushButton*>())
    if (b->text() == "Zamknij") b->click();
  settle();
  EXPECT_TRUE(alive.isNull());
}

TEST_F(NavigationTest, ToastsStandAtTheWindowsTopRight) {
  launcher->setGeometry(100, 80, 1300, 800);
  launcher->show_toast("Gra zainstalowana!", "success", "✅ Sukces");
  launcher->show_toast("Drugi");
  const auto toasts = launcher->findChildren<ui::ToastNotification*>();
  ASSERT_EQ(toasts.size(), 2);
  // The origin is the client area's top left corner on the screen, without the frame. Both toasts
  // stand 1300 - 420 - 20 = 860 to its right, the first 20 below it and the second 90 lower, at
  // 110.
  const QPoint origin = launcher->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(toasts[0]->pos(), QPoint(origin.x() + 1300 - 420 - 20, origin.y() + 20));
  EXPECT_EQ(toasts[1]->pos(), QPoint(origin.x() + 1300 - 420 - 20, origin.y() + 110));
  EXPECT_EQ(toasts[0]->title(), "✅ Sukces");
}

}  // namespace
}  // namespace zorvex::testing
