/*
 * Supplies the window, services and helpers that the view tests share. FakeServices owns a real
 * window with a content area and records status texts and toasts; ViewsTest installs a test
 * dispatcher and a dialog runner, signs a user in and publishes a catalogue before it builds the
 * actions and views. TearDown() undoes these global settings. The helpers move the UI forward by
 * hand, running due dispatcher work and Qt events until a view has settled.
 */
#include "views_fixture.h"

#include "client/shared_state.h"

#include <QApplication>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace zorvex::testing {

FakeServices::FakeServices(const std::filesystem::path& db_path)
    : database(db_path),
      games{.db = database,
            .library = library,
            .fetch_games = [this](bool force_refresh) { return fetch_games(force_refresh); },
            .when_catalogue_complete =
                [this](std::function<void()> fn) {
                  // False means that nothing is loading and `fn` was not kept; while loading, it
                  // waits in catalogue_waiters until a test runs it.
                  if (!catalogue_loading) return false;
                  catalogue_waiters.push_back(std::move(fn));
                  return true;
                },
            .check_game_updates = {},
            .manual_check_updates = [this] { ++manual_checks; }},
      content_(new ui::ContentArea(&window)) {
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(content_);
  // A fixed size, because the cards that a shelf builds depend on the viewport.
  window.resize(1200, 800);
}

CataloguePtr FakeServices::fetch_games(bool force_refresh) {
  // Published before games_data() is read, so the caller gets the new catalogue and not the
  // previous one.
  if (force_refresh && fetched) publish_games_data(fetched);
  CataloguePtr catalogue = games_data();
  if (force_refresh) ++forced_fetches;  // last: a test that waits for it may change `fetched`
  return catalogue;
}

void FakeServices::set_status(const QString& text, std::string_view color) {
  status = text;
  status_color = std::string(color);
  // `status` holds only the latest text, while this list keeps the whole sequence.
  statuses.push_back(text);
}

void FakeServices::show_toast(const QString& message, const std::string& type,
                              const QString& title, std::function<void()> on_click,
                              std::optional<int>) {
  toasts.push_back({message, type, title, std::move(on_click)});
}

void ViewsTest::SetUp() {
  ui::set_dispatcher(dispatcher);
  // Answers every dialog with yes at once, so no test blocks on one; the runner replaced here is
  // put back in TearDown().
  previous_runner_ = ui::set_dialog_runner([this](const ui::DialogRequest& request) {
    dialogs.push_back(request);
    return ui::DialogAnswer{true, {}};
  });
  set_current_user(TokenRecord{.username = "kosmonauta", .token = "t", .user_id = 1});
  publish_numbered_games(7);
  // The refresh_store callback reads `store` when it is called, not now, which is why the store
  // may be created after the actions it needs.
  actions = std::make_unique<GameActions>(
      services, services.games, GameActions::Options{.refresh_store = [this] { store->refresh_store(); },
                                     .refresh_current_view = [this] { ++view_refreshes; },
                                     .open_download_dialog = {},
                                     .games_folder = home / "Games"});
  store = std::make_unique<StoreView>(*actions, services.games);
  library_view = std::make_unique<LibraryView>(*actions, services.games);
  services.window.show();
}

void ViewsTest::TearDown() {
  // The views were built on *actions, so they have to go before it.
  store.reset();
  library_view.reset();
  actions.reset();
  ui::set_dialog_runner(std::move(previous_runner_));
  set_current_user(std::nullopt);
  publish_games_data(nullptr);
  // Pending deletions and events run while the dispatcher is still installed; it is removed only
  // afterwards.
  settle();
  ui::set_dispatcher(nullptr);
}

CataloguePtr ViewsTest::catalogue_of(const std::vector<GamePtr>& games) {
  auto catalogue = std::make_shared<Catalogue>();
  for (const GamePtr& game : games) catalogue->put(game);
  return catalogue;
}

void ViewsTest::publish_numbered_games(int count) {
  std::vector<GamePtr> games;
  // Counts from 1, so a count of 7 gives the ids g1 to g7 named "Gra 1" to "Gra 7".
  for (int i = 1; i <= count; ++i)
    games.push_back(
        game_record({{"id", "g" + std::to_string(i)}, {"name", "Gra " + std::to_string(i)}}));
  publish_games_data(catalogue_of(games));
}

void ViewsTest::show(ui::ViewBuilder& view) {
  services.content()->clear();
  // The widgets of the view before are deleted here, so later searches in the content area find
  // only those of the new one.
  settle();
  view.build(services);
}

void ViewsTest::finish_refresh() {
  // The order matters: the worker's posts have to arrive before run_due() can run them, and only
  // then do the shelves have cards to build.
  wait_for_posts();
  dispatcher->run_due();
  for (ui::CardShelf* shelf : services.content()->findChildren<ui::CardShelf*>())
    finish_batches(*shelf);
  settle();
}

bool ViewsTest::run_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so one that already holds returns true without
  // running any events.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    dispatcher->run_due();
    QApplication::processEvents();
    std::this_thread::yield();
  }
  return true;
}

void ViewsTest::wait_for_posts(std::size_t count) {
  // A failed ASSERT in a helper leaves only the helper; the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(dispatcher->wait_for_pending(count));
}

void ViewsTest::finish_batches(ui::CardShelf& shelf) {
  // Laid out first: which cards are near the viewport depends on its size.
  settle();
  // The limit of 10000 turns makes a shelf that never finishes fail the assertion below instead of
  // hanging the test.
  for (int turn = 0; shelf.building() && turn < 10000; ++turn) settle();
  ASSERT_FALSE(shelf.building());
}

void ViewsTest::settle() {
  // processEvents() by itself does not carry out a deleteLater() made outside a running event
  // loop, so those deletions are sent explicitly first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

std::vector<ui::GameCard*> ViewsTest::cards(const ui::CardShelf& shelf) {
  std::vector<ui::GameCard*> found;
  for (const auto& [index, widget] : shelf.cards())
    if (auto* card = qobject_cast<ui::GameCard*>(widget)) found.push_back(card);
  return found;
}

std::vector<std::string> ViewsTest::card_ids(const ui::CardShelf& shelf) {
  std::vector<std::string> ids;
  for (const ui::GameCard* card : cards(shelf)) ids.push_back(card->game()->id());
  return ids;
}

}  // namespace zorvex::testing
