// The store view as the launcher shows it, for catalogues of several sizes: how soon the first
// row of cards is painted, the longest stretch the UI thread spends without returning to its
// event loop while opening, scrolling (a jump to the end, back to the middle, fifty pages by the
// keyboard), searching and leaving, and the memory the catalogue and the view add. Each count
// runs in a process of its own, so one count's memory does not colour the next; a table follows.
//   store_bench [games...]      (default 100 1000 10000 100000; offscreen or Xvfb, release build)
#include "app/views/game_actions.h"
#include "app/views/games_services.h"
#include "app/views/store_view.h"
#include "client/game_record.h"
#include "client/shared_state.h"
#include "storage/database.h"
#include "ui/games/game_card.h"
#include "ui/kit/dark_appearance.h"
#include "ui/kit/qt_dispatcher_installation.h"
#include "ui/shell/card_shelf.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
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
  QString search_text() const override { return search; }
  void set_status(const QString&, std::string_view) override {}
  void show_toast(const QString&, const std::string&, const QString&, std::function<void()>,
                  std::optional<int>) override {}
  void nav(std::string_view) override {}
  QWidget* dialog_parent() override { return &window; }

  QWidget window;
  QString search;

 private:
  ui::ContentArea* content_;
};

// Paints of the first row's cards of the shelf now shown.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(std::set<std::string> ids) : ids_(std::move(ids)) {}
  std::set<std::string> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      if (auto* card = qobject_cast<ui::GameCard*>(watched))
        if (card->isVisible() && ids_.contains(card->game()->id()))
          painted.insert(card->game()->id());
    return QObject::eventFilter(watched, event);
  }

 private:
  std::set<std::string> ids_;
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
  start();
  last_tick_ms = 0;
  heartbeat.start();
  QApplication::exec();
  return longest_ms;
}

struct Figures {
  int games = 0;
  double catalogue_mib = 0;
  double view_mib = 0;
  double first_row_ms = -1;
  double open_stretch_ms = 0;
  double scroll_stretch_ms = 0;
  double scroll_ms = 0;
  double search_ms = -1;
  double search_stretch_ms = 0;
  double leave_ms = -1;
  double leave_stretch_ms = 0;
  int cards_alive = 0;
  int card_widgets = 0;  // bound and kept aside
};

constexpr const char* LINE = "@@figures";

int run_one(int argc, char** argv, int count) {
  QApplication app(argc, argv);
  ui::apply_dark_appearance(app);
  const auto dispatcher = ui::install_qt_dispatcher();
  Figures figures{.games = count};

  const std::filesystem::path db_path =
      std::filesystem::temp_directory_path() / fmt::format("store_bench_{}.db", getpid());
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
    {
      const CataloguePtr one = catalogue(1);
      ui::GameCard warm_up(&host.window, one->games().front());
      warm_up.show();
      QApplication::processEvents();
    }
    QApplication::processEvents();

    const double rss_start = rss_mib();
    publish_games_data(catalogue(count));
    const double rss_catalogue = rss_mib();
    figures.catalogue_mib = rss_catalogue - rss_start;

    // Opening: until the first row is painted and nothing near the viewport is left to build.
    std::set<std::string> first_row;
    for (int i = 0; i < std::min(StoreView::COLUMNS, count); ++i)
      first_row.insert(fmt::format("bench-{}", i));
    PaintWatch watch(first_row);
    app.installEventFilter(&watch);
    figures.open_stretch_ms = longest_stretch([&] { store.build(host); }, [&](double now) {
      if (figures.first_row_ms < 0 && watch.painted.size() == first_row.size())
        figures.first_row_ms = now;
      ui::CardShelf* shelf = store.store_container();
      return figures.first_row_ms >= 0 && shelf && shelf->card_count() == std::size_t(count) &&
             !shelf->building();
    });
    app.removeEventFilter(&watch);
    for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
    figures.view_mib = rss_mib() - rss_catalogue;

    // Scrolling: to the end in one move, back to the middle, then fifty pages down.
    ui::CardShelf& shelf = *store.store_container();
    QScrollBar& bar = *shelf.verticalScrollBar();
    int step = 0;
    QElapsedTimer scrolled;
    scrolled.start();
    figures.scroll_stretch_ms = longest_stretch([] {}, [&](double) {
      if (shelf.building()) return false;
      if (step == 0) bar.setValue(bar.maximum());
      else if (step == 1) bar.setValue(bar.maximum() / 2);
      else if (step < 52) bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
      else return true;
      ++step;
      return false;
    });
    figures.scroll_ms = scrolled.nsecsElapsed() / 1e6;
    figures.cards_alive = static_cast<int>(shelf.cards().size());
    figures.card_widgets = static_cast<int>(shelf.findChildren<ui::GameCard*>().size());

    // Searching for one game: the answer is computed on a worker over the whole catalogue.
    bar.setValue(0);
    host.search = QString::fromStdString(fmt::format("numer {}", count - 1));
    const std::string wanted = fmt::format("bench-{}", count - 1);
    figures.search_stretch_ms = longest_stretch([&] { store.search(); }, [&](double now) {
      ui::CardShelf* now_shown = store.store_container();
      const auto shown = now_shown ? now_shown->cards() : decltype(now_shown->cards())();
      if (shown.size() != 1 || now_shown->card_count() != 1) return false;
      if (static_cast<ui::GameCard*>(shown.front().second)->game()->id() != wanted) return false;
      figures.search_ms = now;
      return true;
    });
    host.search.clear();
    store.search();
    longest_stretch([] {}, [&](double) {
      ui::CardShelf* now_shown = store.store_container();
      return now_shown && now_shown->card_count() == std::size_t(count) && !now_shown->building();
    });

    // Switching to another view: the store's cards go.
    const QPointer<QWidget> a_card = store.store_container()->cards().back().second;
    figures.leave_stretch_ms = longest_stretch([&] { host.content()->clear(); }, [&](double now) {
      if (!a_card.isNull()) return false;
      figures.leave_ms = now;
      return true;
    });
  }
  publish_games_data(nullptr);
  std::filesystem::remove(db_path);
  for (const char* suffix : {"-wal", "-shm"})
    std::filesystem::remove(db_path.string() + suffix);
  std::printf("%s %d %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %d %d\n", LINE, figures.games,
              figures.catalogue_mib, figures.view_mib, figures.first_row_ms,
              figures.open_stretch_ms, figures.scroll_stretch_ms, figures.scroll_ms,
              figures.search_ms, figures.search_stretch_ms, figures.leave_ms,
              figures.leave_stretch_ms, figures.cards_alive, figures.card_widgets);
  return 0;
}

std::optional<Figures> run_child(const char* self, int count) {
  const std::string command = fmt::format("'{}' --one {}", self, count);
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  std::optional<Figures> found;
  char line[1024];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    Figures f;
    if (std::sscanf(line, "@@figures %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %d %d", &f.games,
                    &f.catalogue_mib, &f.view_mib, &f.first_row_ms, &f.open_stretch_ms,
                    &f.scroll_stretch_ms, &f.scroll_ms, &f.search_ms, &f.search_stretch_ms,
                    &f.leave_ms, &f.leave_stretch_ms, &f.cards_alive, &f.card_widgets) == 13)
      found = f;
  }
  if (::pclose(child) != 0) return std::nullopt;
  return found;
}

const char* verdict(double value, double goal) { return value <= goal ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--one") return run_one(1, argv, std::atoi(argv[2]));
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100, 1000, 10000, 100000};

  std::vector<Figures> rows;
  for (const int count : counts) {
    const auto figures = run_child(argv[0], count);
    if (!figures) {
      std::fprintf(stderr, "the run with %d games failed\n", count);
      return 2;
    }
    rows.push_back(*figures);
  }
  std::printf("store view, %d cards a turn beyond the viewport's own; times in ms, memory in MiB\n",
              ui::CardShelf::CARDS_PER_TURN);
  std::printf("| games | catalogue RSS | view RSS | first row painted | longest stall: opening | "
              "scrolling | searching | leaving | search answer | leave | cards shown | card widgets |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Figures& f : rows)
    std::printf("| %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %d | %d |\n",
                f.games, f.catalogue_mib, f.view_mib, f.first_row_ms, f.open_stretch_ms,
                f.scroll_stretch_ms, f.search_stretch_ms, f.leave_stretch_ms, f.search_ms,
                f.leave_ms, f.cards_alive, f.card_widgets);
  const Figures& last = rows.back();
  const double longest = std::max({last.open_stretch_ms, last.scroll_stretch_ms,
                                   last.search_stretch_ms, last.leave_stretch_ms});
  std::printf("goals at %d games: first row <= %.0f ms: %s; RSS added <= 60 MiB (%.1f): %s; "
              "no stall > %.0f ms (%.1f): %s\n",
              last.games, GOAL_STRETCH_MS, verdict(last.first_row_ms, GOAL_STRETCH_MS),
              last.catalogue_mib + last.view_mib, verdict(last.catalogue_mib + last.view_mib, 60),
              GOAL_STRETCH_MS, longest, verdict(longest, GOAL_STRETCH_MS));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const Figures& a = rows[i - 1];
    const Figures& b = rows[i];
    if (b.games != a.games * 10) continue;
    std::printf("%d -> %d games: first row %.2fx, view RSS %.2fx, opening stall %.2fx, "
                "scrolling stall %.2fx, leaving stall %.2fx (goal at most 1.2x)\n",
                a.games, b.games, b.first_row_ms / a.first_row_ms,
                b.view_mib / std::max(a.view_mib, 0.1), b.open_stretch_ms / a.open_stretch_ms,
                b.scroll_stretch_ms / a.scroll_stretch_ms,
                b.leave_stretch_ms / a.leave_stretch_ms);
  }
  return longest < GOAL_STRETCH_MS ? 0 : 1;
}
