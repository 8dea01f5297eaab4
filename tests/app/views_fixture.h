#pragma once

#include "app/views/game_actions.h"
#include "app/views/games_services.h"
#include "app/views/library_view.h"
#include "app/views/store_view.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "ui/games/game_card.h"
#include "ui/kit/dialogs.h"
#include "ui/shell/card_shelf.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"
#include "views_fakes.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace zorvex::testing {

struct ShownToast {
  QString message;
  std::string type;
  QString title;
  std::function<void()> on_click;
};

// The main window as the game views see it: the view host, with a real content area and the
// header, status bar and toasts recorded, and the games services, with a real database and a
// fake library client.
class FakeServices : public ui::ViewHost {
 public:
  explicit FakeServices(const std::filesystem::path& db_path);

  Database& db() { return database; }
  // What a forced fetch brings (see `fetched`) and counts it.
  CataloguePtr fetch_games(bool force_refresh);
  QWidget* dialog_parent() override { return &window; }
  ui::ContentArea* content() override { return content_; }
  void set_header_title(const QString& title) override { header_title = title; }
  QString search_text() const override { return search; }
  void set_status(const QString& text, std::string_view color) override;
  void show_toast(const QString& message, const std::string& type, const QString& title,
                  std::function<void()> on_click, std::optional<int> duration) override;
  void nav(std::string_view) override {}

  QWidget window;
  std::shared_ptr<FakeGameLibrary> library = std::make_shared<FakeGameLibrary>();
  // What a forced catalogue fetch brings; the catalogue as it is when unset.
  CataloguePtr fetched;
  std::atomic<int> forced_fetches = 0;
  // A disk copy still being read: the views ask to hear of its end, kept here.
  bool catalogue_loading = false;
  std::vector<std::function<void()>> catalogue_waiters;
  int manual_checks = 0;
  QString header_title;
  QString search;
  QString status;
  std::string status_color;
  std::vector<QString> statuses;  // every status line, in order
  std::vector<ShownToast> toasts;
  Database database;
  // The game views' services: `library` and `database` above, fetch_games, no update checker.
  GamesServices games;

 private:
  ui::ContentArea* content_;
};

// The store and library views and the game actions on fake services, signed in, with a manual
// dispatcher; dialogs are answered and recorded.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static CataloguePtr catalogue_of(const std::vector<GamePtr>& games);
  // Publishes games named "Gra 1" to "Gra {count}" with ids g1 to g{count}.
  static void publish_numbered_games(int count);

  // Empties the content area, as switching views does, and builds the view.
  void show(ui::ViewBuilder& view);
  // Waits for the refresh's worker to post, runs what it posted and lets the cards be built.
  // Only for a refresh asked outside the dispatcher: one asked by a posted function may have its
  // answer run by the same run_due, and then no post comes (wait with run_until instead).
  void finish_refresh();
  // Runs what workers post, and the event loop, until `done` holds (threads finishing, no
  // interval); false when it never does.
  bool run_until(const std::function<bool()>& done);
  // Waits until a worker has posted `count` functions (threads finishing, no interval).
  void wait_for_posts(std::size_t count = 1);
  // Lays the window out and lets the cards in and near the viewport be made.
  static void finish_batches(ui::CardShelf& shelf);
  static void settle();

  // The cards that exist, in and near the viewport, in their order.
  static std::vector<ui::GameCard*> cards(const ui::CardShelf& shelf);
  static std::vector<std::string> card_ids(const ui::CardShelf& shelf);

  TempDir home;
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
  ConsoleCapture console;
  std::vector<ui::DialogRequest> dialogs;
  FakeServices services{home / "launcher.db"};
  FakeGameLibrary& library = *services.library;
  int view_refreshes = 0;
  std::unique_ptr<GameActions> actions;
  std::unique_ptr<StoreView> store;
  std::unique_ptr<LibraryView> library_view;

 private:
  ui::DialogRunner previous_runner_;
};

}  // namespace zorvex::testing
