/*
 * Checks a game card from the outside: what its labels and buttons show for a record and a state,
 * which callback a click reaches, and what setters, progress, hover and re-binding change. The
 * fixture installs a manual dispatcher before cards are made and parents them to one shown host
 * window. Tests then find parts by shown text or fill colour, click them through QTest, and
 * compare texts, palette colours or grabbed pixels. Delayed resets run when a test advances the
 * dispatcher, and deferred deletions when it calls settle(), so both happen at known points.
 */
#include "ui/games/game_card.h"

#include "support/demo_records.h"
#include "support/manual_dispatcher.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "test_games.h"
#include "ui/games/badge_label.h"
#include "ui/games/emoji_label.h"
#include "ui/games/game_labels.h"
#include "ui/games/rounded_panel.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace zorvex::ui {
namespace {

// The dispatcher is global state, so each test sets its own and takes it away again; a reset
// scheduled in one test cannot run in the next.
class GameCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_dispatcher(dispatcher);
    host.resize(400, 500);
    // A child widget is visible only while its window is, so the host is shown before cards are
    // put into it.
    host.show();
  }
  void TearDown() override { set_dispatcher(nullptr); }

  // The host owns the card through the parent link, so a test may drop the pointer or delete the
  // card early. Cards made in one test lie on top of each other at the origin; tests reach them by
  // pointer, not by screen position.
  GameCard* card(std::string_view record, GameCardState state = {},
                 GameCardCallbacks callbacks = {}) {
    auto* made = new GameCard(&host, game_from(record), std::move(state), std::move(callbacks));
    made->setGeometry(0, 0, GameCard::CARD_WIDTH, GameCard::CARD_HEIGHT);
    made->show();
    return made;
  }

  // What each label shows: its text, or for an emoji drawn as a picture its accessible name.
  static QString shown(const QLabel& label) {
    return label.text().isEmpty() ? label.accessibleName() : label.text();
  }

  // Walks the object tree, so the list has the tree's order and includes hidden labels. A list
  // that matches without an update badge therefore proves that the label does not exist, not
  // merely that it is hidden.
  static QStringList label_texts(const GameCard& card) {
    QStringList texts;
    for (const QLabel* label : card.findChildren<QLabel*>()) texts << shown(*label);
    return texts;
  }

  // Returns the first match in tree order. A miss marks the test as failed but does not stop it,
  // hence the null result. Naming a subclass as Label narrows the search and gives access to its
  // style, as for the PEGI badge.
  template <typename Label = QLabel>
  static Label* label(const GameCard& card, const QString& text) {
    for (Label* found : card.findChildren<Label*>())
      if (shown(*found) == text) return found;
    ADD_FAILURE() << "no label " << text.toStdString();
    return nullptr;
  }

  // QLabel takes its text colour from the WindowText role, so the palette tells it without
  // grabbing pixels.
  static QColor text_colour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
  }

  // An empty string stands for a card without an action button, so a table can expect that case
  // like any other text.
  static QString action_text(const GameCard& card) {
    return card.action_button() ? card.action_button()->text() : QString();
  }

  // Delivers pending deleteLater() calls at once, as the tests run no event loop that would.
  // Without it a replaced button or a destroyed card could still be found.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Time moves only through advance(), which lets a test stop one millisecond short of a delay.
  std::shared_ptr<testing::ManualDispatcher> dispatcher =
      std::make_shared<testing::ManualDispatcher>();
  // Declared after the dispatcher, so it is destroyed first and takes the cards still parented to
  // it along.
  QWidget host;
};

TEST_F(GameCardTest, ActionButtonFollowsTheState) {
  struct Case {
    GameCardState state;
    QString text;
    std::string_view fill;
  };
  // The rows fix which flag wins when several are set: an update beats both installed and merely
  // owned, installed beats a paused download, and a paused download beats plain install. With no
  // flag set there is no action button.
  const Case cases[] = {
      {{}, "", ""},
      {{.in_library = true}, "⬇ Instaluj", COLORS["success"]},
      {{.in_library = true, .is_installed = true}, "▶ Graj", COLORS["accent"]},
      {{.is_installed = true, .has_update = true}, "🔄 Aktualizuj", COLORS["warning"]},
      {{.in_library = true, .has_update = true}, "🔄 Aktualizuj", COLORS["warning"]},
      {{.in_library = true, .download_paused = true}, "▶ Wznów", COLORS["warning"]},
      {{.in_library = true, .is_installed = true, .download_paused = true}, "▶ Graj",
       COLORS["accent"]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    GameCard* built = card(R"({"id": "state"})", c.state);
    EXPECT_EQ(built->menu_button()->text(), "⋮");
    EXPECT_EQ(action_text(*built), c.text);
    if (built->action_button()) {
      EXPECT_EQ(built->action_button()->button_style().fill, c.fill);
      EXPECT_EQ(built->action_button()->button_style().text_color, "black");
      EXPECT_EQ(built->action_button()->height(), 35);
      EXPECT_GE(built->action_button()->width(), 100);
    }
    // The menu button alone makes 1, an action button beside it 2; a doubled button would show up
    // here even if action_button() returned the right one.
    EXPECT_EQ(built->findChildren<QPushButton*>().size(), built->action_button() ? 2 : 1);
  }
}

// Every demo game, in every state, on a card as narrow as a store column of the smallest main
// window and as wide as a card asks: each text is whole, or shortened with "…" and whole in its
// tooltip.
TEST_F(GameCardTest, DemoGamesShowEveryTextWholeOrShortenedWithATooltip) {
  const GameCardState states[] = {
      {},
      {.in_library = true},
      {.in_library = true, .is_installed = true, .install_path = "/g"},
      {.in_library = true, .is_installed = true, .install_path = "/g", .has_update = true},
      {.in_library = true, .download_paused = true},
  };
  for (const int width : {270, GameCard::CARD_WIDTH}) {
    for (const GamePtr& game : testing::demo_records()) {
      for (const GameCardState& state : states) {
        SCOPED_TRACE(game->name() + " at " + std::to_string(width));
        // A window for each combination: the card is its child and goes with it at the end of the
        // round, so texts of earlier cards are not measured again.
        QWidget window;
        window.resize(width, GameCard::CARD_HEIGHT);
        (new GameCard(&window, game, state))->setGeometry(0, 0, width, GameCard::CARD_HEIGHT);
        // Shown before measuring, so that the layout has given the labels their final sizes.
        window.show();
        EXPECT_EQ(testing::clipped_texts(window), QStringList());
      }
    }
  }
}

// A click that starts work (install, resume or update) changes the button to "⏳", while play
// leaves it as it was. A click that reaches no callback must leave it alone too, since nobody
// would ever take the busy mark off again.
TEST_F(GameCardTest, ButtonsHandTheirActionToTheOwner) {
  std::vector<std::string> calls;
  // Filled from on_update, which also hands over the card it came from; compared below with the
  // card that was clicked.
  GameCard* updater = nullptr;
  const GameCardCallbacks callbacks{
      .on_install = [&](const GamePtr& game) { calls.push_back("install " + game->id()); },
      .on_play = [&](const std::string& id,
                     const std::string& path) { calls.push_back("play " + id + " " + path); },
      .on_menu =
          [&](const GamePtr& game, bool installed, const std::string& path) {
            calls.push_back("menu " + game->id() + (installed ? " installed " : " ") + path);
          },
      .on_update =
          [&](const std::string& id, const UpdateInfo& info, GameCard* from) {
            calls.push_back("update " + id + " " + info["new_version"].get<std::string>());
            updater = from;
          },
  };

  GameCard* install = card(R"({"id": "i1"})", {.in_library = true}, callbacks);
  QTest::mouseClick(install->action_button(), Qt::LeftButton);
  EXPECT_EQ(action_text(*install), "⏳");
  EXPECT_FALSE(install->action_button()->isEnabled());

  // There is no callback of its own for resuming: the click goes through on_install, which is why
  // "install r1" is expected below.
  GameCard* resume = card(R"({"id": "r1"})", {.in_library = true, .download_paused = true}, callbacks);
  QTest::mouseClick(resume->action_button(), Qt::LeftButton);
  EXPECT_EQ(action_text(*resume), "⏳");

  GameCard* play =
      card(R"({"id": "p1"})", {.is_installed = true, .install_path = "/g/p1"}, callbacks);
  QTest::mouseClick(play->action_button(), Qt::LeftButton);
  EXPECT_EQ(action_text(*play), "▶ Graj");
  EXPECT_TRUE(play->action_button()->isEnabled());
  QTest::mouseClick(play->menu_button(), Qt::LeftButton);

  GameCard* update =
      card(R"({"id": "u1"})",
           {.is_installed = true, .has_update = true, .update_info = {{"new_version", "2.0"}}},
           callbacks);
  QTest::mouseClick(update->action_button(), Qt::LeftButton);
  EXPECT_EQ(action_text(*update), "⏳");
  EXPECT_EQ(updater, update);

  // An update flag without update_info: the click has nothing to hand over, so on_update is not
  // called and the button keeps its text and stays enabled.
  GameCard* no_info =
      card(R"({"id": "u2"})", {.is_installed = true, .has_update = true}, callbacks);
  QTest::mouseClick(no_info->action_button(), Qt::LeftButton);
  EXPECT_EQ(action_text(*no_info), "🔄 Aktualizuj");
  EXPECT_TRUE(no_info->action_button()->isEnabled());

  // Empty callbacks must be checked before they are called, because calling an empty std::function
  // throws. Both buttons are pressed here, and the install button does not go busy.
  GameCard* unwired = card(R"({"id": "n1"})", {.in_library = true});
  QTest::mouseClick(unwired->action_button(), Qt::LeftButton);
  QTest::mouseClick(unwired->menu_button(), Qt::LeftButton);
  EXPECT_EQ(action_text(*unwired), "⬇ Instaluj");

  // Compared as a whole, so order and absence count as well: "u2" and "n1" left no entry, and each
  // click left exactly one.
  EXPECT_EQ(calls, (std::vector<std::string>{"install i1", "install r1", "play p1 /g/p1",
                                             "menu p1 installed /g/p1", "update u1 2.0"}));
}

// Clicks on the card, the icon, the PEGI badge and the content area count as a click on the game.
// The light banner panel, the update badge and the footer with its buttons swallow theirs, so
// pressing a button never opens the game as well.
TEST_F(GameCardTest, OnlyClickablePartsReachOnClick) {
  int clicks = 0;
  const GameCardCallbacks callbacks{
      .on_click = [&](const GamePtr&) { ++clicks; },
      .on_install = [](const GamePtr&) {},
      .on_menu = [](const GamePtr&, bool, const std::string&) {},
  };
  GameCard* built =
      card(R"({"id": "c1", "name": "Gra", "developer": "Studio", "pegi": 16})",
           {.in_library = true, .is_installed = true, .install_path = "/g", .has_update = true},
           callbacks);
  // Found by its fill, as it has no text to search for; the colour comes from the card's own
  // gradient pair.
  RoundedPanel* light = nullptr;
  for (RoundedPanel* panel : built->findChildren<RoundedPanel*>())
    if (panel->fill() == qt_color(built->gradient_colors().light)) light = panel;
  ASSERT_NE(light, nullptr);
  QWidget* price = label(*built, "DARMOWE");

  // A null point means the centre of the widget. Containers need a point of their own near an
  // edge, because their centre may be covered by a child that would take the click instead.
  struct Case {
    const char* part;
    QWidget* widget;
    QPoint at;
    int clicks;
  };
  const Case cases[] = {
      {"card surface", built, {3, 250}, 1},
      {"icon", label(*built, "🎮"), {}, 1},
      {"PEGI badge", label(*built, "PEGI 16"), {}, 1},
      {"name", label(*built, "Gra"), {}, 1},
      {"developer", label(*built, "Studio"), {}, 1},
      {"developer's emoji", label(*built, "👤"), {}, 1},
      {"version", label(*built, "v1.0"), {}, 1},
      {"version's emoji", label(*built, "📦"), {}, 1},
      {"content area", label(*built, "Gra")->parentWidget(), {1, 1}, 1},
      {"light banner panel", light, {light->width() - 3, light->height() - 3}, 0},
      {"update badge", label(*built, "🔄")->parentWidget(), {2, 2}, 0},
      {"update badge's emoji", label(*built, "🔄"), {}, 0},
      {"price", price, {}, 0},
      {"footer", price->parentWidget(), {1, 1}, 0},
      {"menu button", built->menu_button(), {}, 0},
      {"action button", built->action_button(), {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // Stops at a part that was not found, since mouseClick needs a real widget.
    ASSERT_NE(c.widget, nullptr);
    clicks = 0;
    QTest::mouseClick(c.widget, Qt::LeftButton, {},
                      c.at.isNull() ? c.widget->rect().center() : c.at);
    EXPECT_EQ(clicks, c.clicks);
  }

  // An install button that went busy is disabled; a click on it still stays in the footer.
  GameCard* store = card(R"({"id": "c2"})", {.in_library = true}, callbacks);
  QTest::mouseClick(store->action_button(), Qt::LeftButton);
  ASSERT_FALSE(store->action_button()->isEnabled());
  clicks = 0;
  QTest::mouseClick(store->action_button(), Qt::LeftButton);
  // The same spot as in the "card surface" row, where a left click counts, so the mouse button
  // alone makes the difference.
  QTest::mouseClick(store, Qt::RightButton, {}, {3, 250});
  EXPECT_EQ(clicks, 0);
}

TEST_F(GameCardTest, BannerAndContentShowTheRecord) {
  GameCard* store = card(R"({"id": "t1", "name": "Wiedźmin", "developer": "CD", "icon": "🐺",
                             "pegi": 18, "price": 49.99, "version": "2.1"})");
  // Banner first, then content, then price. The record has a version, yet no "📦" line appears
  // because the game is not installed.
  EXPECT_EQ(label_texts(*store), QStringList({"🐺", "PEGI 18", "Wiedźmin", "👤", "CD", "49.99 zł"}));
  EXPECT_EQ(label<BadgeLabel>(*store, "PEGI 18")->badge_style().fill, QColor("#ff3366"));
  EXPECT_EQ(text_colour(label(*store, "49.99 zł")), theme_color("text"));
  EXPECT_EQ(text_colour(label(*store, "CD")), theme_color("text_secondary"));

  GameCard* installed = card(R"({"id": "t2", "version": "2.1"})",
                             {.is_installed = true, .install_path = "/g/t2", .has_update = true});
  // Installed with an update pending, the same version gives "📦" and "v2.1", and the banner gains
  // "🔄". The record names no price, which reads "DARMOWE" in the success colour instead of the
  // plain text colour.
  EXPECT_EQ(label_texts(*installed),
            QStringList({"🎮", "PEGI 12", "🔄", "Unknown", "👤", "Nieznany", "📦", "v2.1", "DARMOWE"}));
  EXPECT_EQ(text_colour(label(*installed, "DARMOWE")), theme_color("success"));
  EXPECT_EQ(text_colour(label(*installed, "v2.1")), theme_color("text_muted"));

  // A raw record without the catalogue's defaults.
  auto* bare =
      new GameCard(&host, std::make_shared<const GameRecord>(nlohmann::ordered_json::object()),
                   {.is_installed = true});
  // The developer reads "Unknown" here and "Nieznany" above: this record skipped game_from(), so
  // the card's own fallback shows. With neither a version nor an install path there is no version
  // line, though the card counts as installed.
  EXPECT_EQ(label_texts(*bare),
            QStringList({"🎮", "PEGI 12", "Unknown", "👤", "Unknown", "DARMOWE"}));
  EXPECT_EQ(action_text(*bare), "▶ Graj");
}

TEST_F(GameCardTest, SettersRebuildOnlyTheFooterButtons) {
  GameCard* built = card(R"({"id": "s1"})", {.in_library = true,
                                             .is_installed = true,
                                             .install_path = "/g/s1",
                                             .has_update = true,
                                             .update_info = {{"new_version", "2.0"}}});
  // Taken before the first setter and compared at the end, to show that banner and content were
  // left alone.
  const QStringList content = label_texts(*built);
  EXPECT_EQ(action_text(*built), "🔄 Aktualizuj");

  built->set_update_available(false);
  EXPECT_EQ(action_text(*built), "▶ Graj");
  // Turning the update off also drops its details, so a later click cannot hand over outdated
  // ones.
  EXPECT_TRUE(built->state().update_info.is_null());
  built->set_installed(false);
  EXPECT_EQ(action_text(*built), "⬇ Instaluj");
  // By now the game is neither installed nor in the library and has no update, so no action is
  // left and the button goes.
  built->set_in_library(false);
  EXPECT_EQ(built->action_button(), nullptr);
  built->set_in_library(true);
  // Replaced buttons may still await their deletion and would be counted by findChildren, so that
  // is delivered first; then the menu button and the one current action button remain.
  settle();
  EXPECT_EQ(built->findChildren<QPushButton*>().size(), 2);
  // The banner's update badge and the version line stay as they were built.
  EXPECT_EQ(label_texts(*built), content);
  EXPECT_TRUE(content.contains("🔄"));
  EXPECT_TRUE(content.contains("v1.0"));
}

TEST_F(GameCardTest, ProgressShowsOnTheActionButtonAndResets) {
  GameCard* built =
      card(R"({"id": "g1"})", {.in_library = true}, {.on_install = [](const GamePtr&) {}});
  // Makes the button busy first, so the reset has to restore both its text and its enabled state.
  QTest::mouseClick(built->action_button(), Qt::LeftButton);
  built->update_progress(45, "Pobieranie");
  EXPECT_EQ(action_text(*built), "45%");
  built->update_progress(100, "Gotowe");
  EXPECT_EQ(action_text(*built), "✅ Gotowe");
  // The reset is due at exactly PROGRESS_RESET_DELAY_MS: one millisecond earlier the finished text
  // still stands, and the next advance(1) brings the normal button back.
  dispatcher->advance(GameCard::PROGRESS_RESET_DELAY_MS - 1);
  EXPECT_EQ(action_text(*built), "✅ Gotowe");
  dispatcher->advance(1);
  EXPECT_EQ(action_text(*built), "⬇ Instaluj");
  EXPECT_TRUE(built->action_button()->isEnabled());

  // The reset finds no button when a setter replaced it meanwhile, nor a card that has gone.
  built->update_progress(100, "");
  // Replaces the button while a reset is still pending; when that fires, the new button must keep
  // its "▶ Graj".
  built->set_installed(true, "/g/g1");
  dispatcher->advance(GameCard::PROGRESS_RESET_DELAY_MS);
  EXPECT_EQ(action_text(*built), "▶ Graj");
  built->update_progress(100, "");
  // Deleted with a reset pending: the advance that follows would touch freed memory if the
  // scheduled work held on to the bare card.
  delete built;
  dispatcher->advance(GameCard::PROGRESS_RESET_DELAY_MS);

  // A game outside the library has no action button, so progress has nowhere to show and must not
  // spill over to the menu button.
  GameCard* store = card(R"({"id": "g2"})");
  store->update_progress(45, "");
  EXPECT_EQ(store->menu_button()->text(), "⋮");
}

TEST_F(GameCardTest, HoverChangesTheBorderWithoutRebuilding) {
  GameCard* built = card(R"({"id": "h1", "name": "Hover"})");
  // Pointers, not texts: if hovering rebuilt the parts, the list would hold other widgets even
  // though they looked the same.
  const auto children = built->findChildren<QWidget*>();
  const QPoint edge(1, GameCard::CARD_HEIGHT / 2);  // inside a 2-pixel border, outside 1 pixel
  EXPECT_EQ(built->grab().toImage().pixelColor(edge), theme_color("card"));

  // Sent by hand, so the test does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(built, &enter);
  EXPECT_EQ(built->grab().toImage().pixelColor(edge), theme_color("accent"));
  EXPECT_EQ(built->findChildren<QWidget*>(), children);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(built, &leave);
  EXPECT_EQ(built->grab().toImage().pixelColor(edge), theme_color("card"));
  // The outermost pixel still has the normal border colour, so the border went back to 1 pixel
  // rather than vanishing.
  EXPECT_EQ(built->grab().toImage().pixelColor(QPoint(0, GameCard::CARD_HEIGHT / 2)),
            theme_color("border"));

  // Re-bound with the pointer still on it (a refresh in place), it stays lit: no new entry comes.
  // Re-bound with the pointer elsewhere, it is not.
  QApplication::sendEvent(built, &enter);
  built->setAttribute(Qt::WA_UnderMouse, true);  // what the pointer's entry sets
  built->bind(game_from(R"({"id": "h2", "name": "Inna"})"), {}, {});
  EXPECT_TRUE(built->hovered());
  EXPECT_EQ(built->grab().toImage().pixelColor(edge), theme_color("accent"));
  // No Leave event is sent, so bind() itself has to read whether the pointer is over the card and
  // drop the highlight.
  built->setAttribute(Qt::WA_UnderMouse, false);
  built->bind(game_from(R"({"id": "h3", "name": "Trzecia"})"), {}, {});
  EXPECT_FALSE(built->hovered());
}

TEST_F(GameCardTest, DestroyDropsTheCallbacksBeforeTheCardGoes) {
  int clicks = 0;
  // QPointer turns null when the card is deleted, which lets the last line check the deletion
  // without touching freed memory.
  QPointer<GameCard> built = card(R"({"id": "d1"})", {.in_library = true},
                                  {.on_click = [&](const GamePtr&) { ++clicks; },
                                   .on_install = [&](const GamePtr&) { ++clicks; }});
  // The card lives on until its deferred deletion is delivered. Clicks that arrive in between must
  // not reach callbacks whose owner may already be gone.
  built->destroy();
  QTest::mouseClick(built, Qt::LeftButton, {}, {3, 250});
  built->action_button()->click();
  EXPECT_EQ(clicks, 0);
  settle();
  EXPECT_TRUE(built.isNull());
}

// A card re-bound from one game and state to another looks, reads and acts as a card made for
// the second would: nothing of the first game, its badges, its version line, its tooltips or a
// button it left busy stays, on screen or for a screen reader.
TEST_F(GameCardTest, ACardReBoundToAnotherGameShowsNothingOfTheFirst) {
  // The name is too long for the card on purpose: it is shortened and gets a tooltip, both of
  // which must disappear with the second game. Icon, rating, price, version and colour differ from
  // the second record for the same reason.
  constexpr std::string_view FIRST = R"({"id": "a1", "name":
      "Pierwsza gra o bardzo długiej nazwie, która się nie mieści", "developer": "Studio Alfa", "icon": "🐺", "pegi": 18, "price": 49.99,
      "version": "2.1", "color": "#aa3355"})";
  constexpr std::string_view SECOND = R"({"id": "b2", "name": "Druga", "developer": "Beta",
      "icon": "🚀", "pegi": 7, "price": 0, "version": "0.9"})";
  const GameCardState states[] = {
      {},
      {.in_library = true},
      {.in_library = true, .download_paused = true},
      {.in_library = true, .is_installed = true, .install_path = "/g"},
      {.in_library = true,
       .is_installed = true,
       .install_path = "/g",
       .has_update = true,
       .update_info = {{"new_version", "2.0"}}},
  };
  // Every visible part with what it shows, its tooltip, colours and state, in a fixed order.
  const auto appearance = [](const GameCard& card) {
    QStringList parts;
    for (const QWidget* widget : card.findChildren<QWidget*>()) {
      // Asks whether the part would show if the card did, so parts that re-binding merely hides
      // are left out of the comparison.
      if (!widget->isVisibleTo(&card)) continue;
      QString part = QString("%1 %2 [%3] %4")
                         .arg(widget->metaObject()->className(), widget->accessibleName(),
                              widget->toolTip(),
                              widget->palette().color(QPalette::WindowText).name());
      if (const auto* label = qobject_cast<const QLabel*>(widget)) part += " " + label->text();
      if (const auto* panel = qobject_cast<const RoundedPanel*>(widget))
        part += " " + panel->fill().name();
      if (const auto* badge = qobject_cast<const BadgeLabel*>(widget))
        part += " " + badge->badge_style().fill.name();
      if (const auto* button = qobject_cast<const ThemedButton*>(widget))
        part += QString(" %1 %2 %3")
                    .arg(button->text(), QString::fromStdString(button->button_style().fill))
                    .arg(button->isEnabled());
      parts << part;
    }
    // A re-bound card may hold its parts in another order than a new one; sorting keeps that from
    // counting as a difference.
    parts.sort();
    return parts;
  };
  std::vector<std::string> calls;
  // No on_update here, so a click on an update button leaves no entry; the expected count below
  // allows for that.
  const GameCardCallbacks second_callbacks{
      .on_click = [&](const GamePtr& game) { calls.push_back("click " + game->id()); },
      .on_install = [&](const GamePtr& game) { calls.push_back("install " + game->id()); },
      .on_play = [&](const std::string& id, const std::string&) { calls.push_back("play " + id); },
      .on_menu = [&](const GamePtr& game, bool, const std::string&) {
        calls.push_back("menu " + game->id());
      },
  };
  for (std::size_t from = 0; from < std::size(states); ++from) {
    for (std::size_t to = 0; to < std::size(states); ++to) {
      for (const bool left_busy : {false, true}) {
        SCOPED_TRACE(::testing::Message() << from << " -> " << to << (left_busy ? " busy" : ""));
        // Five states to five states, each with and without a busy button: 50 rounds. The first
        // card gets its own on_install so that a callback left over from it would swallow the
        // click and be missed in the count.
        GameCard* rebound = card(FIRST, states[from], {.on_install = [](const GamePtr&) {}});
        if (left_busy) rebound->update_progress(45, "");
        rebound->bind(game_from(SECOND), states[to], second_callbacks);
        GameCard* fresh = card(SECOND, states[to]);
        // Lets pending layout and paint work finish before the two cards are compared.
        QApplication::processEvents();
        EXPECT_EQ(appearance(*rebound), appearance(*fresh));
        for (GameCard* shown : {rebound, fresh}) {  // the pointer is left where a click was
          QEvent leave(QEvent::Leave);
          QApplication::sendEvent(shown, &leave);
        }
        // Pixels catch what the list of parts cannot, such as positions, borders and drawn
        // pictures.
        EXPECT_EQ(rebound->grab().toImage(), fresh->grab().toImage());
        EXPECT_EQ(rebound->gradient_colors().base, fresh->gradient_colors().base);

        calls.clear();
        QTest::mouseClick(rebound, Qt::LeftButton, {}, {3, 250});
        QTest::mouseClick(rebound->menu_button(), Qt::LeftButton);
        if (rebound->action_button()) QTest::mouseClick(rebound->action_button(), Qt::LeftButton);
        for (const std::string& call : calls) EXPECT_TRUE(call.ends_with(" b2")) << call;
        // Card and menu each give one call, and install, resume or play a third. Without an action
        // button, or with an update button, it stays at 2: state 0 gives 2, states 1 to 3 give 3,
        // and state 4 gives 2.
        EXPECT_EQ(calls.size(), rebound->action_button() && !states[to].has_update ? 3u : 2u);
        // Deleted in each round, or the host would collect a hundred cards by the end.
        delete rebound;
        delete fresh;
      }
    }
  }
}

// Pictures of the four kinds of card for a reviewer, in the build's test-pictures folder; the
// banner shows the light colour and the badge its rating colour.
TEST_F(GameCardTest, PicturesOfTheCards) {
  struct Case {
    const char* file;
    const char* record;
    GameCardState state;
  };
  const Case cases[] = {
      {"card_store.png",
       R"({"id": "v1", "name": "Gwiezdny Kurier", "developer": "Nova", "pegi": 7,
                            "price": 59.9, "icon": "🚀"})",
       {}},
      {"card_installed.png",
       R"({"id": "v2", "name": "Leśna Przygoda", "developer": "Kora",
                                "version": "1.4", "icon": "🌲"})",
       {.in_library = true, .is_installed = true, .install_path = "/g/v2"}},
      {"card_not_installed.png",
       R"({"id": "v3", "name": "Szachy", "pegi": 3, "icon": "♟️"})",
       {.in_library = true}},
      {"card_update.png",
       R"({"id": "v4", "name": "Rajd", "pegi": 16, "icon": "🏎️"})",
       {.in_library = true,
        .is_installed = true,
        .install_path = "/g/v4",
        .has_update = true,
        .update_info = {{"new_version", "2.0"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    GameCard* built = card(c.record, c.state);
    const QImage picture = built->grab().toImage();
    // The point lies in the banner on its light panel, away from icon and badges; moving those in
    // the layout may mean moving the point.
    EXPECT_EQ(picture.pixelColor(20, 185), qt_color(built->gradient_colors().light));
    // The text is built from the card's own record, so the badge is found for the record without a
    // rating too.
    const BadgeLabel* badge = label<BadgeLabel>(*built, qt_text(pegi_text(*built->game())));
    // Two pixels in from the left edge at half height: past the rounded corners and still before
    // the text. mapTo() turns the point into the card's coordinates, which the picture uses.
    EXPECT_EQ(picture.pixelColor(badge->mapTo(built, QPoint(2, badge->height() / 2))),
              badge->badge_style().fill);
    EXPECT_TRUE(picture.save(testing::picture_file(c.file)));
  }
}

}  // namespace
}  // namespace zorvex::ui
