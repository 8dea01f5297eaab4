#pragma once

#include "app/layout/content_area.h"
#include "app/navigation/main_window_services.h"
#include "app/views/card_shelf.h"
#include "app/views/game_actions.h"
#include "app/views/library_view.h"
#include "app/views/store_view.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "ui/games/game_card.h"
#include "ui/kit/dialogs.h"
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
};

// The main window as the game views see it: a real database and content area, a fake library
// client, and the header, status bar and toasts recorded.
class FakeServices : public MainWindowServices {
 public:
  explicit FakeServices(const std::filesystem::path& db_path);

  Database& db() override { return db_; }
  GameManager* game_manager() override { return nullptr; }
  std::shared_ptr<GameLibrary> game_library() override { return library; }
  CataloguePtr fetch_games(bool force_refresh) override;
  UpdateCheck update_check() override { return check; }
  void manual_check_updates() override { ++manual_checks; }
  QWidget* dialog_parent() override { return &window; }
  ContentArea* content() override { return content_; }
  void set_header_title(const QString& title) override { header_title = title; }
  QString search_text() const override { return search; }
  void set_status(const QString& text, std::string_view color) override;
  void show_toast(const QString& message, const std::string& type, const QString& title,
                  std::function<void()> on_click, std::optional<int> duration) override;
  void nav(std::string_view) override {}

  QWidget window;
  std::shared_ptr<FakeGameLibrary> library = std::make_shared<FakeGameLibrary>();
  UpdateCheck check;
  // What a forced catalogue fetch brings; the catalogue as it is when unset.
  CataloguePtr fetched;
  std::atomic<int> forced_fetches = 0;
  int manual_checks = 0;
  QString header_title;
  QString search;
  QString status;
  std::string status_color;
  std::vector<ShownToast> toasts;

 private:
  Database db_;
  ContentArea* content_;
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
  void show(ViewBuilder& view);
  // Waits for the refresh's worker to post, runs what it posted and lets the cards be built.
  void finish_refresh();
  // Runs what workers post, and the event loop, until `done` holds (threads finishing, no
  // interval); false when it never does.
  bool run_until(const std::function<bool()>& done);
  // Waits until a worker has posted `count` functions (threads finishing, no interval).
  void wait_for_posts(std::size_t count = 1);
  static void finish_batches(CardShelf& shelf);
  static void settle();

  static std::vector<ui::GameCard*> cards(const CardShelf& shelf);
  static std::vector<std::string> card_ids(const CardShelf& shelf);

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
