// The store grid with a thousand games: how soon the first row of cards is painted, how long
// until all are built, the longest stretch the UI thread spends without returning to its event
// loop, and the memory each card takes.
//   store_bench [games]      (default 1000; run offscreen or under Xvfb, release build)
#include "client/game_record.h"
#include "ui/games/card_batch_builder.h"
#include "ui/games/game_card.h"
#include "ui/kit/dark_appearance.h"
#include "ui/kit/scroll_column.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTimer>

#include <fmt/format.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using zorvex::GamePtr;
using zorvex::GameRecord;
using zorvex::ui::CardBatchBuilder;
using zorvex::ui::GameCard;

constexpr double GOAL_STRETCH_MS = 50.0;
constexpr int COLUMNS = 3;

double rss_mib() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return pages_resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::vector<GamePtr> catalogue(int count) {
  static const char* const ICONS[] = {"🎮", "🚀", "🌲", "🏎️", "♟️", "🐺", "⚔️", "🧩"};
  static const int PEGI[] = {3, 7, 12, 16, 18};
  std::vector<GamePtr> games;
  for (int i = 0; i < count; ++i)
    games.push_back(std::make_shared<const GameRecord>(GameRecord::normalised({
        {"id", fmt::format("bench-{}", i)},
        {"name", fmt::format("Gra numer {}", i)},
        {"developer", fmt::format("Studio {}", i % 37)},
        {"icon", ICONS[i % 8]},
        {"pegi", PEGI[i % 5]},
        {"price", i % 4 == 0 ? 0.0 : 9.99 + i % 50},
    })));
  return games;
}

// Paints seen on the first row's cards.
class PaintWatch : public QObject {
 public:
  int painted = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++painted;
      watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zorvex::ui::apply_dark_appearance(app);
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::vector<GamePtr> games = catalogue(count);

  QWidget window;
  window.resize(1400, 900);
  auto* store = new zorvex::ui::ScrollColumn(&window);
  store->setGeometry(window.rect());
  auto* grid_host = new QWidget;
  auto* grid = new QGridLayout(grid_host);
  grid->setSpacing(10);
  grid->setSizeConstraint(QLayout::SetMinimumSize);
  for (int c = 0; c < COLUMNS; ++c) grid->setColumnStretch(c, 1);
  store->column()->addWidget(grid_host);
  window.show();
  // The launcher has drawn its sidebar and header, emoji included, before the store opens: the
  // fonts are loaded by then. One card shown and dropped stands for that.
  QElapsedTimer cold;
  cold.start();
  {
    GameCard warm_up(&window, catalogue(1).front());
    warm_up.show();
    QApplication::processEvents();
  }
  const double cold_card_ms = cold.nsecsElapsed() / 1e6;
  QApplication::processEvents();

  const double rss_before = rss_mib();
  PaintWatch first_row;
  QElapsedTimer clock;
  double first_row_ms = -1, all_built_ms = -1, longest_stretch_ms = 0, last_tick_ms = 0;

  // A zero-interval timer runs once per turn of the event loop: the gap between two of its runs
  // is the time the UI thread spent elsewhere (building, laying out, painting).
  QTimer heartbeat;
  heartbeat.setInterval(0);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() / 1e6;
    longest_stretch_ms = std::max(longest_stretch_ms, now - last_tick_ms);
    last_tick_ms = now;
    if (first_row_ms < 0 && first_row.painted >= std::min(COLUMNS, count)) first_row_ms = now;
    if (all_built_ms >= 0 && first_row_ms >= 0) {
      heartbeat.stop();
      app.quit();
    }
  });

  CardBatchBuilder builder(grid);
  clock.start();
  heartbeat.start();
  builder.start(
      games.size(),
      [&](std::size_t i) {
        auto* card = new GameCard(grid_host, games[i], {},
                                  {.on_click = [](const GamePtr&) {},
                                   .on_menu = [](const GamePtr&, bool, const std::string&) {}});
        if (i < COLUMNS) card->installEventFilter(&first_row);
        grid->addWidget(card, static_cast<int>(i) / COLUMNS, static_cast<int>(i) % COLUMNS);
        return card;
      },
      [&] { all_built_ms = clock.nsecsElapsed() / 1e6; });
  app.exec();

  // Let the last layout and paint settle before reading the memory.
  QApplication::processEvents();
  const double rss_after = rss_mib();

  std::printf("store of %d games, %d cards per turn\n", count, CardBatchBuilder::CARDS_PER_TURN);
  std::printf("first card of the process: %6.1f ms (fonts loaded, not timed below)\n",
              cold_card_ms);
  std::printf("first row painted:      %8.1f ms\n", first_row_ms);
  std::printf("all cards built:        %8.1f ms\n", all_built_ms);
  std::printf("longest UI stretch:     %8.1f ms (goal under %.0f ms: %s)\n", longest_stretch_ms,
              GOAL_STRETCH_MS, longest_stretch_ms < GOAL_STRETCH_MS ? "met" : "NOT met");
  std::printf("memory per card:        %8.1f KiB (RSS %.1f -> %.1f MiB)\n",
              (rss_after - rss_before) * 1024.0 / count, rss_before, rss_after);
  return longest_stretch_ms < GOAL_STRETCH_MS ? 0 : 1;
}
