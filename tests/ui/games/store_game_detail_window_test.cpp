/*
 * Drives the store's game detail window through its real widgets, while the fixture stands in for
 * the network, the library call, the dialogs and the dispatcher that brings a worker's answer
 * back. A test opens a window from a record, clicks its buttons and then runs the posted answer by
 * hand, so the state before and after that answer can be checked separately. The fixture's promise
 * holds an add worker back until the test supplies a result. Windows are either deleted by the
 * test or shown to delete themselves once they are closed.
 */
#include "ui/games/store_game_detail_window.h"

#include "client/shared_state.h"
#include "fake_send.h"
#include "support/demo_records.h"
#include "support/manual_dispatcher.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/kit/elided_label.h"
#include "test_games.h"
#include "ui/games/screenshot_carousel.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace zorvex::ui {
namespace {

// Upper limit for waiting on a real worker thread. The wait ends as soon as something is pending,
// so only a failing test spends the full ten seconds.
constexpr int WAIT_MS = 10000;
using nlohmann::ordered_json;
using AddAnswer = std::pair<bool, ordered_json>;

// Callbacks given to the window capture this fixture, so a worker must have finished with them
// before the fixture goes away.
class StoreGameDetailWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before a window exists, so that what its worker posts stays queued until
    // run_worker_answer runs it on the test's thread.
    set_dispatcher(dispatcher);
    // Replaces the modal box, which would block the test. It answers yes and keeps one "title:
    // text" string for each dialog.
    set_dialog_runner([this](const DialogRequest& request) {
      dialogs.push_back(request.title + ": " + request.text);
      return DialogAnswer{true, {}};
    });
    set_current_user(TokenRecord{.username = "ala", .token = "t"});
    // The size matters for centring: a 900 by 700 window in 1200 by 800 sits 150 pixels right and
    // 50 down.
    parent.setGeometry(100, 50, 1200, 800);
    parent.show();
  }
  // The user, the runner and the dispatcher are set outside the fixture and would outlive it; the
  // runner would then hold a dangling pointer to this.
  void TearDown() override {
    set_current_user(std::nullopt);
    set_dialog_runner({});
    set_dispatcher(nullptr);
  }

  // The caller gets a raw pointer and deletes the window itself, unless the test is about the
  // window closing.
  StoreGameDetailWindow* open(std::string_view record, std::function<void()> after_add = {}) {
    return new StoreGameDetailWindow(
        &parent, game_from(record), std::move(after_add),
        {.add_to_library =
             [this](const std::string& id) {
               // Recorded before the worker starts waiting, so the id is there by the time the
               // answer has been posted.
               added.push_back(id);
               // Blocks the worker until the test calls set_value. A promise gives out its future
               // once, so a second add needs a new promise first.
               return add_answer.get_future().get();
             },
         .send = [this](const net::Request& request) { return (*send)(request); }});
  }

  // Runs what the window's worker posts once it has posted it.
  void run_worker_answer() {
    // Keeps the event loop running while it waits. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dispatcher->pending() > 0; }, WAIT_MS));
    dispatcher->run_due();
  }

  // Searches the whole widget tree, so texts in nested frames are found too. Text held by other
  // widget types, such as the description's text edit, is not in the list.
  static QStringList label_texts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    return texts;
  }

  // The match is exact, emoji and spaces included. A miss is recorded with the wanted text before
  // null is returned.
  static ThemedLabel* label(const QWidget& window, const QString& text) {
    for (ThemedLabel* found : window.findChildren<ThemedLabel*>())
      if (found->text() == text) return found;
    ADD_FAILURE() << "no label " << text.toStdString();
    return nullptr;
  }

  // Takes any widget as the root, so a test can look for the arrows inside the carousel alone.
  static ThemedButton* button(const QWidget& window, const QString& text) {
    for (ThemedButton* found : window.findChildren<ThemedButton*>())
      if (found->text() == text) return found;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  std::shared_ptr<testing::ManualDispatcher> dispatcher =
      std::make_shared<testing::ManualDispatcher>();
  std::shared_ptr<FakeSend> send = std::make_shared<FakeSend>();
  // Good for one answer; a test that adds several times assigns a fresh promise for each.
  std::promise<AddAnswer> add_answer;
  std::vector<std::string> added;
  QStringList dialogs;
  // Declared last and so destroyed first: a window still parented to it goes while the promise,
  // the lists and the fake send are alive.
  QWidget parent;
};

// The empty publisher falls back to the developer: the header's label has a "👤 " prefix, so the
// bare "Studio X" can only come from the publisher row. Version and language are missing from the
// record and show their defaults.
TEST_F(StoreGameDetailWindowTest, ShowsTheGame) {
  StoreGameDetailWindow* window = open(R"({"id": "w1", "name": "Wiedźmin", "developer": "Studio X",
      "publisher": "", "price": 59.9, "rating": 9.5, "pegi": 7, "genre": "RPG",
      "releaseDate": "2015-05-19", "description": "Długi opis gry.", "size": "40 GB"})");
  EXPECT_EQ(window->windowTitle(), "Wiedźmin - Szczegóły");
  EXPECT_EQ(window->size(), QSize(900, 700));
  EXPECT_TRUE(window->isModal());
  EXPECT_EQ(window->pos(),
            parent.mapToGlobal(QPoint(0, 0)) + QPoint((1200 - 900) / 2, (800 - 700) / 2));
  const QStringList texts = label_texts(*window);
  for (const QString& text : {"🎮",
                              "Wiedźmin",
                              "👤 Studio X",
                              "⭐ 9.5",
                              "PEGI 7",
                              "59.90 zł",
                              "📝 Opis gry",
                              "📊 Szczegóły",
                              "🎮 Gatunek:",
                              "RPG",
                              "🏢 Wydawca:",
                              "Studio X",
                              "📅 Data premiery:",
                              "2015-05-19",
                              "🔢 Wersja:",
                              "1.0",
                              "💾 Rozmiar:",
                              "40 GB",
                              "🌐 Język:",
                              "Polski/Angielski"})
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  // Without screenshots both the heading and the carousel are left out, and carousel() answers
  // null.
  EXPECT_FALSE(texts.contains("🖼️ Zrzuty ekranu"));
  EXPECT_EQ(window->carousel(), nullptr);
  EXPECT_EQ(label(*window, "PEGI 7")->label_style().fill, "#3a86ff");
  EXPECT_EQ(window->findChild<QPlainTextEdit*>()->toPlainText(), "Długi opis gry.");
  // Prices get two decimals in the header and on the button alike: 59.9 becomes "59.90 zł".
  EXPECT_EQ(window->add_button()->text(), "🛒 Kup za 59.90 zł");
  EXPECT_NE(button(*window, "🔙 Wróć do sklepu"), nullptr);
  // Grabs the scrolled content rather than the window, so the picture also holds what lies below
  // the visible part.
  window->findChild<ScrollColumn*>()->content()->grab().save(
      testing::picture_file("store_detail_window.png"));
  delete window;
}

// The header gives the name the room left of the price ("Gwiezdny Kurier" beside "DARMOWE"):
// every text of every demo game's window is whole, or shortened with its tooltip. A demo name
// takes smaller type instead of "…"; only a name too long even at the smallest size is cut.
TEST_F(StoreGameDetailWindowTest, DemoGamesShowEveryTextWholeOrShortenedWithATooltip) {
  // Finds the title by its full name, which works for a shortened title too because text() keeps
  // the whole string.
  const auto title_of = [](const StoreGameDetailWindow& window, const QString& name) {
    for (auto* label : window.findChildren<ElidedLabel*>())
      if (label->text() == name) return label;
    // The cast gives both returns the same type, which the lambda's return type deduction needs.
    return static_cast<ElidedLabel*>(nullptr);
  };
  for (const GamePtr& game : testing::demo_records()) {
    SCOPED_TRACE(game->name());
    // std::ref passes the fixture's own fake instead of a copy of it.
    auto* window = new StoreGameDetailWindow(&parent, game, {}, {.send = std::ref(*send)});
    EXPECT_EQ(testing::clipped_texts(*window), QStringList());
    const ElidedLabel* title = title_of(*window, qt_text(game->name()));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->elided());
    EXPECT_GE(title->font().pointSize(), StoreGameDetailWindow::SMALLEST_TITLE_FONT_SIZE);
    // Smaller type only where the full size does not fit.
    QFont full = title->font();
    full.setPointSize(StoreGameDetailWindow::TITLE_FONT_SIZE);
    // A reduced title must be wider than its room at full size. If it would have fitted, the type
    // was shrunk for nothing and this fails.
    if (title->font().pointSize() < StoreGameDetailWindow::TITLE_FONT_SIZE)
      EXPECT_GT(QFontMetrics(full).horizontalAdvance(title->text()), title->contentsRect().width());
    delete window;
  }
  // A name of four long words beside a price is too wide even at the smallest size, so this one
  // has to be cut.
  auto* window = new StoreGameDetailWindow(
      &parent, game_from(R"({"id": "d", "name": "Kroniki Zapomnianego Królestwa Północy",
                             "price": 149.99, "developer": "Bardzo Długa Nazwa Studia"})"),
      {}, {.send = std::ref(*send)});
  EXPECT_EQ(testing::clipped_texts(*window), QStringList());
  const ElidedLabel* title = title_of(*window, "Kroniki Zapomnianego Królestwa Północy");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->elided());
  EXPECT_EQ(title->font().pointSize(), StoreGameDetailWindow::SMALLEST_TITLE_FONT_SIZE);
  window->grab().save(testing::picture_file("store_detail_window_long_name.png"));
  delete window;
}

// Builds the record directly, without the normalising step in game_from, so the window itself
// meets the missing name, developer, price, rating and description.
TEST_F(StoreGameDetailWindowTest, DefaultsForASparseRecord) {
  auto* window =
      new StoreGameDetailWindow(&parent,
                                std::make_shared<const GameRecord>(ordered_json{
                                    {"id", "w2"}, {"pegi", 0}, {"genre", "RPG"}, {"size", "1 GB"}}),
                                {}, {});
  const QStringList texts = label_texts(*window);
  for (const QString& text : {"Unknown", "👤 Nieznany deweloper", "Brak oceny", "DARMOWE",
                              "Nieznany", "Brak danych", "1.0", "Polski/Angielski"})
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  // An age of 0 still gets its badge, but in grey instead of the blue used for 7.
  EXPECT_EQ(label(*window, "PEGI 0")->label_style().fill, "#888888");
  EXPECT_EQ(window->findChild<QPlainTextEdit*>()->toPlainText(), "Brak opisu");
  EXPECT_EQ(window->add_button()->text(), "🎮 Graj za darmo");
  delete window;
}

// The three addresses cover a large picture, a server error and a picture smaller than the area.
TEST_F(StoreGameDetailWindowTest, CarouselWrapsAndShowsFailures) {
  send->answer("https://img/1.png", 200, png_bytes(800, 600, Qt::green));
  send->answer("https://img/2.png", 500, "");
  send->answer("https://img/3.png", 200, png_bytes(200, 100, Qt::yellow));
  StoreGameDetailWindow* window = open(
      R"({"id": "w3", "screenshots": ["https://img/1.png", "https://img/2.png", "https://img/3.png"]})");
  ScreenshotCarousel* carousel = window->carousel();
  ASSERT_NE(carousel, nullptr);
  EXPECT_EQ(carousel->counter()->text(), "1 / 3");
  EXPECT_EQ(carousel->picture_area()->text(), "🖼️");
  EXPECT_EQ(carousel->picture_area()->size(), QSize(400, 250));

  // Before the pictures arrive, every picture reads as not loaded.
  QTest::mouseClick(button(*carousel, "▶"), Qt::LeftButton);
  // The click moves on to the second picture even though nothing has loaded yet.
  EXPECT_EQ(carousel->picture_area()->text(), "❌ Błąd ładowania");
  EXPECT_EQ(carousel->counter()->text(), "2 / 3");

  // After this single wait all three results are in place, and the carousel has gone from "2 / 3"
  // back to the first picture.
  run_worker_answer();
  EXPECT_EQ(carousel->counter()->text(), "1 / 3");
  EXPECT_EQ(carousel->picture_area()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::green));
  // Going left from the first picture wraps to the last.
  QTest::mouseClick(button(*carousel, "◀"), Qt::LeftButton);
  EXPECT_EQ(carousel->counter()->text(), "3 / 3");
  // The 200 by 100 picture still becomes a 400 by 250 pixmap, although its sides are 2:1 and the
  // area's 1.6:1.
  EXPECT_EQ(carousel->picture_area()->pixmap().size(), QSize(400, 250));
  QTest::mouseClick(button(*carousel, "◀"), Qt::LeftButton);
  EXPECT_EQ(carousel->counter()->text(), "2 / 3");
  EXPECT_EQ(carousel->picture_area()->text(), "❌ Błąd ładowania");
  // The failed picture must also clear the pixmap of the one shown before it.
  EXPECT_TRUE(carousel->picture_area()->pixmap().isNull());
  // Two steps right from the second picture: first to 3, then over the end to 1.
  QTest::mouseClick(button(*carousel, "▶"), Qt::LeftButton);
  QTest::mouseClick(button(*carousel, "▶"), Qt::LeftButton);
  EXPECT_EQ(carousel->counter()->text(), "1 / 3");
  window->findChild<ScrollColumn*>()->content()->grab().save(
      testing::picture_file("store_detail_window_screenshots.png"));
  delete window;
}

// With one picture the counter is null rather than "1 / 1", and there are no arrow buttons.
TEST_F(StoreGameDetailWindowTest, ASingleScreenshotHasNoNavigation) {
  send->fail("https://img/only.png");
  StoreGameDetailWindow* window = open(R"({"id": "w4", "screenshots": ["https://img/only.png"]})");
  ASSERT_NE(window->carousel(), nullptr);
  EXPECT_EQ(window->carousel()->counter(), nullptr);
  EXPECT_TRUE(window->carousel()->findChildren<QPushButton*>().empty());
  run_worker_answer();
  // A failed request ends in the same text as the status 500 in the test above.
  EXPECT_EQ(window->carousel()->picture_area()->text(), "❌ Błąd ładowania");
  delete window;
}

TEST_F(StoreGameDetailWindowTest, AddingNeedsASignedInUser) {
  set_current_user(std::nullopt);
  StoreGameDetailWindow* window = open(R"({"id": "w5"})");
  window->add_button()->click();
  EXPECT_EQ(dialogs, QStringList({"Błąd: Musisz być zalogowany!"}));
  EXPECT_TRUE(window->add_button()->isEnabled());
  // The refusal comes before any worker starts, so the library call is never made and there is no
  // answer to wait for.
  EXPECT_TRUE(added.empty());
  delete window;
}

TEST_F(StoreGameDetailWindowTest, AddedGameRefreshesTheStoreAndCloses) {
  int refreshed = 0;
  // QPointer turns null when the window is destroyed, so the test can ask about it after it has
  // closed.
  QPointer<StoreGameDetailWindow> window =
      open(R"({"id": "w6", "name": "Szachy"})", [&] { ++refreshed; });
  window->add_button()->click();
  // The promise has no value yet, so the worker cannot finish and the busy state holds still for
  // these checks.
  EXPECT_FALSE(window->add_button()->isEnabled());
  EXPECT_EQ(window->add_button()->text(), "⏳ Dodawanie...");
  add_answer.set_value({true, {{"message", "ok"}}});
  run_worker_answer();
  EXPECT_EQ(added, std::vector<std::string>{"w6"});
  EXPECT_EQ(dialogs, QStringList({"Sukces: ✅ Szachy została dodana do biblioteki!"}));
  EXPECT_EQ(refreshed, 1);
  // Right after the answer the window may be gone or merely hidden; both count as closed.
  EXPECT_TRUE(window.isNull() || !window->isVisible());
  // Deferred deletions are delivered explicitly here, since no outer event loop is running to do
  // it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(StoreGameDetailWindowTest, RefusalIsShownAndTheButtonComesBack) {
  struct Case {
    ordered_json result;
    QString shown;
  };
  // Three shapes of refusal: an object with "error" shows that value, a plain string is shown as
  // it is, and another object is shown as its JSON text.
  const Case cases[] = {
      {{{"error", "Gra już jest w bibliotece"}}, "Gra już jest w bibliotece"},
      {"Timeout - spróbuj ponownie", "Timeout - spróbuj ponownie"},
      {{{"status", 409}}, R"({"status":409})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    // The previous case has used up its promise's only future.
    add_answer = {};
    dialogs.clear();
    StoreGameDetailWindow* window = open(R"({"id": "w7", "price": 19.5})");
    window->add_button()->click();
    add_answer.set_value({false, c.result});
    run_worker_answer();
    EXPECT_EQ(dialogs, QStringList({"Błąd: Nie udało się dodać gry:\n" + c.shown}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->add_button()->isEnabled());
    // The busy text gives way to the price text again, so the user can retry in the same window.
    EXPECT_EQ(window->add_button()->text(), "🛒 Kup za 19.50 zł");
    delete window;
  }
}

TEST_F(StoreGameDetailWindowTest, ClosingWhileAddingDropsTheAnswer) {
  int refreshed = 0;
  QPointer<StoreGameDetailWindow> window = open(R"({"id": "w8"})", [&] { ++refreshed; });
  window->add_button()->click();
  // Closes the window while its worker is still blocked on the promise.
  button(*window, "🔙 Wróć do sklepu")->click();
  EXPECT_FALSE(window->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(window.isNull());  // its worker still runs; closing did not wait for it

  // Even a successful answer must open no dialog and refresh nothing once the window is closed.
  add_answer.set_value({true, ordered_json::object()});
  run_worker_answer();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The window goes only after the worker's answer has run, which keeps it alive for as long as
  // the worker may need it.
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(dialogs.isEmpty());
  EXPECT_EQ(refreshed, 0);
}

}  // namespace
}  // namespace zorvex::ui
