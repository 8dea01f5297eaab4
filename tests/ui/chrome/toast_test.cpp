/*
 * Checks toasts on their own and as a stack kept by a ToastManager. Real timers and real events
 * are used, with the fade cut to 1 ms, and the tests mostly wait for a condition instead of a
 * fixed time. A toast deletes itself after closing, so toasts expected to disappear are held in a
 * QPointer that turns null.
 */
#include "ui/chrome/toast_manager.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zorvex::ui {
namespace {

// The longest a condition may take; a wait ends as soon as the condition holds.
constexpr int WAIT_MS = 5000;
constexpr int FAST_FADE_MS = 1;

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.setGeometry(100, 50, 1200, 800);
    parent.show();
  }

  // A toast that has finished fading in.
  ToastNotification* shown(ToastNotification* toast) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->opacity() == 1.0; }, WAIT_MS));
    return toast;
  }

  static bool gone(const QPointer<ToastNotification>& toast) {
    return QTest::qWaitFor([&] { return toast.isNull(); }, WAIT_MS);
  }

  static QStringList label_texts(const QWidget& toast) {
    QStringList texts;
    for (const auto* label : toast.findChildren<ThemedLabel*>()) texts << label->text();
    return texts;
  }

  QWidget parent;
  // Declared after the parent, so it is destroyed first and never outlives the widget it points
  // to.
  ToastManager manager{&parent, FAST_FADE_MS};
};

TEST_F(ToastTest, TypesGiveTitleIconColourAndDisplayTime) {
  struct Row {
    std::string type;
    QString title;
    QString icon;
    std::string color;
    int duration_ms;
  };
  // The last row is a type that is not known: it borrows title, icon and colour from "info" but
  // stays for 5000 ms, not 6000.
  const std::vector<Row> rows = {
      {"success", "Sukces!", "✅", "#00c853", 5000},
      {"error", "Błąd", "❌", "#ff1744", 8000},
      {"info", "Informacja", "ℹ️", "#2979ff", 6000},
      {"warning", "Ostrzeżenie", "⚠️", "#ff9100", 7000},
      {"game", "Gra", "🎮", "#7c4dff", 6000},
      {"friend", "Znajomy", "👥", "#00bcd4", 5000},
      {"update", "Aktualizacja", "🔄", "#ffd600", 8000},
      {"nieznany", "Informacja", "ℹ️", "#2979ff", 5000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // The empty title and the absent duration leave both to the type.
    ToastNotification toast(&parent, "Treść", row.type, {}, {}, std::nullopt, FAST_FADE_MS);
    EXPECT_EQ(toast.title(), row.title);
    EXPECT_EQ(toast.duration(), row.duration_ms);
    EXPECT_EQ(label_texts(toast), QStringList({row.icon, row.title, "Treść"}));
    const auto frames = toast.findChildren<ThemedFrame*>();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front()->frame_style().border_color, row.color);
  }
}

TEST_F(ToastTest, GivenTitleAndDurationOverrideTheType) {
  // "success" alone would give "Sukces!" and 5000 ms, so both values differ from the defaults.
  ToastNotification toast(&parent, "Treść", "success", "Pobrano", {}, 8000, FAST_FADE_MS);
  EXPECT_EQ(toast.title(), "Pobrano");
  EXPECT_EQ(toast.duration(), 8000);
}

// Callers begin titles with the type's own icon; the header shows that icon once.
TEST_F(ToastTest, ATitleThatBeginsWithTheIconShowsItOnce) {
  // Only the type's own icon is removed, with or without the variation selector that follows "ℹ".
  // An error keeps a leading "🎮" in its title, and a title made of the icon alone stays, so that
  // it does not end up empty.
  const struct {
    std::string type;
    QString title;
    QStringList shown;
  } cases[] = {
      {"game", "🎮 Gra", {"🎮", "Gra", "Treść"}},
      {"success", "✅ Sukces", {"✅", "Sukces", "Treść"}},
      {"info", "ℹ️ Informacja", {"ℹ️", "Informacja", "Treść"}},
      {"info", "ℹ Informacja", {"ℹ️", "Informacja", "Treść"}},
      {"error", "🎮 Gra", {"❌", "🎮 Gra", "Treść"}},
      {"game", "🎮", {"🎮", "🎮", "Treść"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    ToastNotification toast(&parent, "Treść", c.type, c.title, {}, std::nullopt, FAST_FADE_MS);
    EXPECT_EQ(label_texts(toast), c.shown);
  }
}

TEST_F(ToastTest, StackDownwardsFromTheTopRight) {
  // Positions are compared with where the parent really stands on the screen, not with the
  // position asked for in SetUp().
  const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
  std::vector<int> offsets;
  for (int i = 0; i < 3; ++i) {
    const ToastNotification* toast = manager.show(QString("Toast %1").arg(i));
    EXPECT_EQ(toast->x(), origin.x() + 1200 - 420 - 20);
    EXPECT_EQ(toast->size(), QSize(420, 80));
    offsets.push_back(toast->y() - origin.y());
  }
  // Each toast is 80 high with a gap of 10, so the tops lie 90 apart, starting 20 below the
  // parent's top.
  EXPECT_EQ(offsets, (std::vector<int>{20, 110, 200}));
}

TEST_F(ToastTest, ALongMessageMakesItsToastTallerAndTheNextOneStandsBelowIt) {
  const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
  ToastNotification* long_one =
      shown(manager.show("Szachy Mistrzów, Gwiezdny Kurier: Edycja Specjalna i Mroczne Lochy są już dostępne w sklepie!"));
  EXPECT_GT(long_one->height(), 80);
  EXPECT_EQ(testing::clipped_texts(*long_one), QStringList());
  long_one->grab().save(testing::picture_file("toast_long_message.png"));
  const ToastNotification* next = manager.show("Jedna linia");
  EXPECT_EQ(next->height(), 80);
  // The offset follows the real height of the toast above; a fixed step of 90 would make the two
  // overlap.
  EXPECT_EQ(next->y() - origin.y(), 20 + long_one->height() + 10);
}

TEST_F(ToastTest, SixthToastDestroysTheOldestAtOnce) {
  std::vector<QPointer<ToastNotification>> shown_toasts;
  // The first toast is deleted during this test, so the toasts are watched through QPointers and
  // not raw pointers.
  for (int i = 0; i < 6; ++i) shown_toasts.emplace_back(manager.show(QString("Toast %1").arg(i)));
  const auto open = manager.toasts();
  ASSERT_EQ(open.size(), 5u);
  EXPECT_EQ(open.front(), shown_toasts[1].data());
  // The oldest toast is hidden immediately but its object remains until the deferred deletion
  // below, so it can still be asked.
  EXPECT_TRUE(shown_toasts[0]->isHidden());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown_toasts[0].isNull());

  manager.clear_all();
  EXPECT_TRUE(manager.toasts().empty());
}

TEST_F(ToastTest, HoverKeepsAToastOpenAndLeavingRestartsItsFullTime) {
  constexpr int duration_ms = 30;
  QPointer<ToastNotification> toast =
      shown(manager.show("Treść", "info", {}, {}, duration_ms));
  // Once the toast has faded in, its closing timer is running; otherwise the hover check below
  // would prove nothing.
  ASSERT_TRUE(toast->auto_close_pending());

  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QApplication::sendEvent(toast, &enter);
  // Waits 120 ms, four times the display time, so a timer that hovering had not stopped would have
  // fired.
  QTest::qWait(duration_ms * 4);
  ASSERT_FALSE(toast.isNull());
  EXPECT_FALSE(toast->is_closing());
  EXPECT_FALSE(toast->auto_close_pending());

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(toast, &leave);
  EXPECT_TRUE(toast->auto_close_pending());
  EXPECT_TRUE(gone(toast));
}

TEST_F(ToastTest, ClickRunsTheActionOnceAndCloses) {
  int clicks = 0;
  QPointer<ToastNotification> toast = shown(manager.show("Treść", "game", {}, [&] { ++clicks; }));
  QTest::mouseClick(toast, Qt::LeftButton);
  EXPECT_TRUE(toast->is_closing());
  // This click lands on a label inside the toast that is already closing; it must not run the
  // action a second time.
  QTest::mouseClick(toast->findChildren<ThemedLabel*>().back(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(gone(toast));

  // An action that throws must neither let the exception out of the click nor keep the toast open.
  QPointer<ToastNotification> failing =
      shown(manager.show("Treść", "game", {}, [] { throw std::runtime_error("boom"); }));
  QTest::mouseClick(failing, Qt::LeftButton);
  EXPECT_TRUE(gone(failing));
}

TEST_F(ToastTest, LooksLikeACardWithTheTypeColour) {
  ToastNotification* toast = shown(manager.show("Gra została zainstalowana", "success"));
  const QImage image = toast->grab().toImage();
  image.save(testing::picture_file("toast.png"));
  // The points fit a toast of 420 by 80: a corner outside the card, the coloured bar, and a spot
  // near the bottom that no text covers.
  EXPECT_EQ(image.pixelColor(0, 0), theme_color("bg"));
  EXPECT_EQ(image.pixelColor(12, 40), qt_color("#00c853"));  // the bar
  EXPECT_EQ(image.pixelColor(300, 72), theme_color("card"));
}

}  // namespace
}  // namespace zorvex::ui
