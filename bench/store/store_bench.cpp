// The store view with a thousand games, as the launcher shows it: how soon the first row of
// cards is painted, how long until all are built, the longest stretch the UI thread spends
// without returning to its event loop (building, laying out, painting, dropping the old cards),
// and the memory each card takes. The second run is a refresh, as a search or a category
// choice makes it: the old cards go while the new ones are built.
//   store_bench [games]      (default 1000; run offscreen or under Xvfb, release build)
#include "app/views/game_actions.h"
#include "app/views/games_services.h"
#include "app/views/store_view.h"
#include "client/game_record.h"
#include "client/shared_state.h"
#include "storage/database.h"
#include "ui/games/game_card.h"
#include "ui/kit/dark_appearance.h"
#include "ui/kit/qt_dispatcher_installation.h"
#include "ui/shell/card_batch_builder.h"
#include "ui/shell/card_shelf.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace zorvex;

constexpr double GOAL_STRETCH_MS = 50.0;

double rss_mib() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return pages_resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

CataloguePtr catalogue(int count) {
  static const char* const ICONS[] = {"🎮", "🚀", "🌲", "🏎️", "♟️", "🐺", "⚔️", "🧩"};
  static const int PEGI[] = {3, 7, 12, 16, 18};
  auto games = std::make_shared<Catalogue>();
  for (int i = 0; i < count; ++i)
    games->put(std::make_shared<const GameRecord>(GameRecord::normalised({
        {"id", fmt::format("bench-{}", i)},
        {"name", fmt::format("Gra numer {}", i)},
        {"developer", fmt::format("Studio {}", i % 37)},
        {"icon", ICONS[i % 8]},
        {"pegi", PEGI[i % 5]},
        {"price", i % 4 == 0 ? 0.0 : 9.99 + i % 50},
    })));
  return games;
}

// Nobody is signed in, so the store asks no library; the rest of the window is a plain area.
class BenchHost : public ui::ViewHost {
 public:
  BenchHost() {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    content_ = new ui::ContentArea(&window);
    column->addWidget(content_);
  }
  ui::ContentArea* content() override { return content_; }
  void set_header_title(const QString&) override {}
  QString search_text() const override { return {}; }
  void set_status(const QString&, std::string_view) override {}
  void show_toast(const QString&, const std::string&, const QString&, std::function<void()>,
                  std::optional<int>) override {}
  void nav(std::string_view) override {}
  QWidget* dialog_parent() override { return &window; }

  QWidget window;

 private:
  ui::ContentArea* content_;
};

// Paints of the first row's cards, leaving out those of the grid being replaced.
class PaintWatch : public QObject {
 public:
  PaintWatch(std::set<std::string> ids, const QLayout* old_grid)
      : ids_(std::move(ids)), old_grid_(old_grid) {}
  std::set<std::string> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      if (auto* card = qobject_cast<ui::GameCard*>(watched))
        if (card->parentWidget()->layout() != old_grid_ && ids_.contains(card->game()->id()))
          painted.insert(card->game()->id());
    return QObject::eventFilter(watched, event);
  }

 private:
  std::set<std::string> ids_;
  const QLayout* old_grid_;
};

struct Figures {
  double first_row_ms = -1;
  double all_built_ms = -1;
  double longest_stretch_ms = 0;
};

// Runs `start`, then the event loop until `finished(now)` holds, and answers the longest time the
// UI thread spent between two turns of its loop. A zero-interval timer runs once per turn: the
// gap between two of its runs is the time spent elsewhere (building, laying out, painting,
// deleting).
double longest_stretch(const std::function<void()>& start,
                       const std::function<bool(double now_ms)>& finished) {
  QElapsedTimer clock;
  double last_tick_ms = 0, longest_ms = 0;
  QTimer heartbeat;
  heartbeat.setInterval(0);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() / 1e6;
    longest_ms = std::max(longest_ms, now - last_tick_ms);
    last_tick_ms = now;
    if (finished(now)) {
      heartbeat.stop();
      QCoreApplication::exit(0);  // quit() would close the window too
    }
  });
  clock.start();
  heartbeat.start();
  start();
  QApplication::exec();
  return longest_ms;
}

// From `start` on, until the grid holds every card and its first row has been painted.
Figures measure(QApplication& app, StoreView& store, int count,
                const std::function<void()>& start) {
  std::set<std::string> first_row;
  for (int i = 0; i < std::min(StoreView::COLUMNS, count); ++i)
    first_row.insert(fmt::format("bench-{}", i));
  const QGridLayout* old_grid = store.store_container() ? store.store_container()->grid() : nullptr;
  PaintWatch watch(first_row, old_grid);
  app.installEventFilter(&watch);

  Figures figures;
  figures.longest_stretch_ms = longest_stretch(start, [&](double now) {
    if (figures.first_row_ms < 0 && watch.painted.size() == first_row.size())
      figures.first_row_ms = now;
    ui::CardShelf* shelf = store.store_container();
    if (figures.all_built_ms < 0 && shelf && shelf->grid() && shelf->grid() != old_grid &&
        !shelf->building() && shelf->grid()->count() == count)
      figures.all_built_ms = now;
    return figures.all_built_ms >= 0 && figures.first_row_ms >= 0;
  });
  app.removeEventFilter(&watch);
  return figures;
}

void print(const char* what, const Figures& figures) {
  std::printf("%s\n", what);
  std::printf("  first row painted:    %8.1f ms\n", figures.first_row_ms);
  std::printf("  all cards built:      %8.1f ms\n", figures.all_built_ms);
  std::printf("  longest UI stretch:   %8.1f ms (goal under %.0f ms: %s)\n",
              figures.longest_stretch_ms, GOAL_STRETCH_MS,
              figures.longest_stretch_ms < GOAL_STRETCH_MS ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::apply_dark_appearance(app);
  const auto dispatcher = ui::install_qt_dispatcher();
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  publish_games_data(catalogue(count));

  const std::filesystem::path db_path =
      std::filesystem::temp_directory_path() / fmt::format("store_bench_{}.db", getpid());
  int result = 0;
  {
    BenchHost host;
    Database db(db_path);
    const GamesServices games{.db = db, .fetch_games = [](bool) { return games_data(); }};
    host.window.resize(1400, 900);
    host.window.show();
    GameActions actions(host, games, {});
    StoreView store(actions, games);
    // The launcher has drawn its sidebar and header, emoji included, before the store opens:
    // the fonts are loaded by then. One card shown and dropped stands for that.
    QElapsedTimer cold;
    cold.start();
    {
      ui::GameCard warm_up(&host.window, games_data()->games().front());
      warm_up.show();
      QApplication::processEvents();
    }
    const double cold_card_ms = cold.nsecsElapsed() / 1e6;
    QApplication::processEvents();

    const double rss_before = rss_mib();
    const Figures opened = measure(app, store, count, [&] { store.build(host); });
    QApplication::processEvents();
    const double rss_after = rss_mib();
    const Figures refreshed = measure(app, store, count, [&] { store.refresh_store(); });
    // Switching to another view: the store's cards go.
    QGridLayout* grid = store.store_container()->grid();
    const QPointer<QWidget> last_card = grid->itemAt(grid->count() - 1)->widget();
    double left_ms = -1;
    const double leaving_stretch_ms = longest_stretch(
        [&] { host.content()->clear(); },
        [&](double now) {
          if (!last_card.isNull()) return false;
          left_ms = now;
          return true;
        });

    std::printf("store of %d games, %d cards per turn\n", count,
                ui::CardBatchBuilder::CARDS_PER_TURN);
    std::printf("first card of the process: %6.1f ms (fonts loaded, not timed below)\n",
                cold_card_ms);
    print("opening the store:", opened);
    print("refreshing it (the old cards go):", refreshed);
    std::printf("leaving the store:\n  every card gone:      %8.1f ms\n", left_ms);
    std::printf("  longest UI stretch:   %8.1f ms (goal under %.0f ms: %s)\n", leaving_stretch_ms,
                GOAL_STRETCH_MS, leaving_stretch_ms < GOAL_STRETCH_MS ? "met" : "NOT met");
    std::printf("memory per card:        %8.1f KiB (RSS %.1f -> %.1f MiB)\n",
                (rss_after - rss_before) * 1024.0 / count, rss_before, rss_after);
    const double longest = std::max(
        {opened.longest_stretch_ms, refreshed.longest_stretch_ms, leaving_stretch_ms});
    result = longest < GOAL_STRETCH_MS ? 0 : 1;
  }
  std::filesystem::remove(db_path);
  for (const char* suffix : {"-wal", "-shm"})
    std::filesystem::remove(db_path.string() + suffix);
  return result;
}
