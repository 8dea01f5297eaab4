// The store view as the launcher shows it, for catalogues of several sizes: how soon the first
// row of cards is painted, the longest stretch the UI thread spends without returning to its
// event loop while opening, scrolling (a jump to the end, back to the middle, fifty pages by the
// keyboard), searching, emptying the search and leaving, and the memory the catalogue and the
// view add. Each count runs in a process of its own, so one count's memory does not colour the
// next, in several rounds; a table of each figure's median follows, and for every tenfold step
// the ratio of the medians beside the lowest and highest ratio of a single round.
// The library runs the same way over a library of that many games (every tenth installed, with
// its row in the local database and an update question), with its refresh's own work timed:
// the database and the update questions for every entry, as its worker does them.
//   store_bench [--library] [--rounds N] [games...]   (default 9 rounds of 100 1000 10000
//                                                      100000; offscreen or Xvfb, release build)
#include "app/views/game_actions.h"
#include "app/views/game_library.h"
#include "app/views/games_services.h"
#include "app/views/library_selection.h"
#include "app/views/library_view.h"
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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

constexpr int INSTALLED_EVERY = 10;
constexpr int UPDATE_EVERY = 100;

// The user's library of `count` games, as the program's library client answers it: the server's
// list held in memory, the install folders from the local database.
class BenchLibrary : public GameLibrary {
 public:
  BenchLibrary(Database& db, int count, const std::filesystem::path& folder) : db_(db) {
    std::vector<LibraryEntry> entries(count);
    for (int i = 0; i < count; ++i) entries[i].game_id = fmt::format("bench-{}", i);
    entries_ = std::make_shared<const std::vector<LibraryEntry>>(std::move(entries));
    for (int i = 0; i < count; i += INSTALLED_EVERY)
      db_.save_installed_game(fmt::format("bench-{}", i), folder.string(), "1.0");
  }
  LibraryList get_server_library() override { return entries_; }
  LibraryList fetch_server_library() override { return entries_; }
  std::pair<bool, nlohmann::ordered_json> add_to_library_server(std::string_view) override {
    return {false, {}};
  }
  bool remove_from_library_server(std::string_view) override { return false; }
  bool update_install_status(std::string_view, bool) override { return false; }
  std::optional<std::string> get_local_install_path(std::string_view game_id) override {
    const auto row = db_.get_installed_game(game_id);
    return row ? std::optional(row->install_path) : std::nullopt;
  }
  bool is_game_running(std::string_view) override { return false; }
  std::pair<bool, std::string> launch_game(std::string_view, const std::filesystem::path&) override {
    return {false, {}};
  }

 private:
  Database& db_;
  LibraryList entries_;
};

// The update checker's answer from what it holds in memory: every hundredth installed game has
// an update.
nlohmann::ordered_json update_answer(const std::string& game_id, const std::string&) {
  const int number = std::atoi(game_id.c_str() + std::string_view("bench-").size());
  if (number % UPDATE_EVERY != 0) return {{"has_update", false}};
  return {{"has_update", true}, {"new_version", "2.0"}};
}

// The store: nobody is signed in, so it asks no library. The rest of the window is a plain area.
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

// Cards made new: each is polished once, when first shown; a card re-bound is not polished again.
class CardBirths : public QObject {
 public:
  int cards = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish && qobject_cast<ui::GameCard*>(watched) != nullptr) ++cards;
    return QObject::eventFilter(watched, event);
  }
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
  double clear_stretch_ms = 0;  // the search emptied again: back to the whole store
  double searched_mib = 0;      // the view's memory once searched and cleared
  double search_new_cards = 0;  // card widgets there afterwards that were not there before
  double leave_ms = -1;
  double leave_stretch_ms = 0;
  double cards_alive = 0;
  double card_widgets = 0;  // bound and kept aside
  double answer_ms = -1;  // the library's refresh work, alone
};

// Every figure but the count, in the order a child prints them.
constexpr double Figures::*FIELDS[] = {
    &Figures::catalogue_mib,     &Figures::view_mib,         &Figures::first_row_ms,
    &Figures::open_stretch_ms,   &Figures::scroll_stretch_ms, &Figures::scroll_ms,
    &Figures::search_ms,         &Figures::search_stretch_ms, &Figures::clear_stretch_ms,
    &Figures::searched_mib,      &Figures::search_new_cards,  &Figures::leave_ms,
    &Figures::leave_stretch_ms,  &Figures::cards_alive,       &Figures::card_widgets,
    &Figures::answer_ms};

constexpr const char* LINE = "@@figures";

int run_one(int argc, char** argv, int count, bool library_view) {
  QApplication app(argc, argv);
  ui::apply_dark_appearance(app);
  const auto dispatcher = ui::install_qt_dispatcher();
  Figures figures{.games = count};

  const std::filesystem::path db_path =
      std::filesystem::temp_directory_path() / fmt::format("store_bench_{}.db", getpid());
  {
    BenchHost host;
    Database db(db_path);
    std::shared_ptr<BenchLibrary> library;
    if (library_view) {
      library = std::make_shared<BenchLibrary>(db, count, std::filesystem::temp_directory_path());
      set_current_user(TokenRecord{.username = "bench", .token = "t", .user_id = 1,
                                   .saved_at = {}, .expires_at = {}});
    }
    const GamesServices games{.db = db,
                              .library = library,
                              .fetch_games = [](bool) { return games_data(); },
                              .check_game_updates = library ? UpdateCheck(update_answer)
                                                            : UpdateCheck()};
    host.window.resize(1400, 900);
    host.window.show();
    GameActions actions(host, games, {});
    StoreView store_view(actions, games);
    LibraryView library_shelf(actions, games);
    ui::ViewBuilder& view = library_view ? static_cast<ui::ViewBuilder&>(library_shelf)
                                         : static_cast<ui::ViewBuilder&>(store_view);
    const auto container = [&]() -> ui::CardShelf* {
      return library_view ? library_shelf.lib_container() : store_view.store_container();
    };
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
    for (int i = 0; i < std::min(library ? 1 : StoreView::COLUMNS, count); ++i)
      first_row.insert(fmt::format("bench-{}", i));
    PaintWatch watch(first_row);
    app.installEventFilter(&watch);
    figures.open_stretch_ms = longest_stretch([&] { view.build(host); }, [&](double now) {
      if (figures.first_row_ms < 0 && watch.painted.size() == first_row.size())
        figures.first_row_ms = now;
      ui::CardShelf* shelf = container();
      return figures.first_row_ms >= 0 && shelf && shelf->card_count() == std::size_t(count) &&
             !shelf->building();
    });
    app.removeEventFilter(&watch);
    for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
    figures.view_mib = rss_mib() - rss_catalogue;
    // The library refresh's own work, timed alone once the view's memory has been read.
    if (library) {
      QElapsedTimer answered;
      answered.start();
      const auto items = library_answer(library->get_server_library(), LibraryFilter::all,
                                       {.db = db,
                                        .catalogue = games_data(),
                                        .check_game_updates = update_answer,
                                        .is_download_paused = {}});
      figures.answer_ms = answered.nsecsElapsed() / 1e6;
    }

    // Scrolling: to the end in one move, back to the middle, then fifty pages down.
    ui::CardShelf& shelf = *container();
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
    figures.cards_alive = static_cast<double>(shelf.cards().size());
    figures.card_widgets = static_cast<double>(shelf.findChildren<ui::GameCard*>().size());

    // Searching for one game: the answer is computed on a worker over the whole catalogue. (The
    // library is not searched.)
    bar.setValue(0);
    if (library) {
      figures.search_stretch_ms = -1;
      figures.clear_stretch_ms = -1;
      figures.searched_mib = -1;
      figures.search_new_cards = -1;
    } else {
      CardBirths births;
      app.installEventFilter(&births);
      host.search = QString::fromStdString(fmt::format("numer {}", count - 1));
      const std::string wanted = fmt::format("bench-{}", count - 1);
      figures.search_stretch_ms = longest_stretch([&] { store_view.search(); }, [&](double now) {
        ui::CardShelf* now_shown = store_view.store_container();
        const auto shown = now_shown ? now_shown->cards() : decltype(now_shown->cards())();
        if (shown.size() != 1 || now_shown->card_count() != 1) return false;
        if (static_cast<ui::GameCard*>(shown.front().second)->game()->id() != wanted) return false;
        figures.search_ms = now;
        return true;
      });
      host.search.clear();
      figures.clear_stretch_ms = longest_stretch([&] { store_view.search(); }, [&](double) {
        ui::CardShelf* now_shown = store_view.store_container();
        return now_shown && now_shown->card_count() == std::size_t(count) && !now_shown->building();
      });
      app.removeEventFilter(&births);
      figures.search_new_cards = births.cards;
      for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
      figures.searched_mib = rss_mib() - rss_catalogue;
    }

    // Switching to another view: the view's cards go.
    const QPointer<QWidget> a_card = container()->cards().back().second;
    figures.leave_stretch_ms = longest_stretch([&] { host.content()->clear(); }, [&](double now) {
      if (!a_card.isNull()) return false;
      figures.leave_ms = now;
      return true;
    });
  }
  publish_games_data(nullptr);
  set_current_user(std::nullopt);
  std::filesystem::remove(db_path);
  for (const char* suffix : {"-wal", "-shm"})
    std::filesystem::remove(db_path.string() + suffix);
  std::printf("%s %d", LINE, figures.games);
  for (const auto field : FIELDS) std::printf(" %.3f", figures.*field);
  std::printf("\n");
  return 0;
}

std::optional<Figures> run_child(const char* self, int count, bool library) {
  const std::string command =
      fmt::format("'{}' {} {}", self, library ? "--one-library" : "--one", count);
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  std::optional<Figures> found;
  char line[1024];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    const std::string_view text(line);
    if (!text.starts_with(LINE)) continue;
    Figures f;
    char* at = line + std::strlen(LINE);
    f.games = static_cast<int>(std::strtol(at, &at, 10));
    bool whole = true;
    for (const auto field : FIELDS) {
      char* end = nullptr;
      f.*field = std::strtod(at, &end);
      whole = whole && end != at;
      at = end;
    }
    if (whole) found = f;
  }
  if (::pclose(child) != 0) return std::nullopt;
  return found;
}

const char* verdict(double value, double goal) { return value <= goal ? "met" : "NOT met"; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each figure's median over the rounds of one count.
Figures medians(const std::vector<Figures>& rounds) {
  Figures m{.games = rounds.front().games};
  for (const auto field : FIELDS) {
    std::vector<double> values;
    for (const Figures& f : rounds) values.push_back(f.*field);
    m.*field = median(std::move(values));
  }
  return m;
}

double longest_stall(const Figures& f) {
  return std::max({f.open_stretch_ms, f.scroll_stretch_ms, f.search_stretch_ms,
                   f.clear_stretch_ms, f.leave_stretch_ms});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--one")
    return run_one(1, argv, std::atoi(argv[2]), false);
  if (argc == 3 && std::string(argv[1]) == "--one-library")
    return run_one(1, argv, std::atoi(argv[2]), true);
  bool library = false;
  // Single rounds of a few-millisecond stall spread by half on a shared machine; the medians of
  // nine rounds held steady where those of three and of seven did not.
  int rounds = 9;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--library") library = true;
    else if (arg == "--rounds" && i + 1 < argc) rounds = std::max(std::atoi(argv[++i]), 1);
    else counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {100, 1000, 10000, 100000};

  // Round after round over every count, so a spell of load on the shared machine falls on all
  // counts alike, not on one.
  std::vector<std::vector<Figures>> runs(counts.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < counts.size(); ++i) {
      const auto figures = run_child(argv[0], counts[i], library);
      if (!figures) {
        std::fprintf(stderr, "the run with %d games failed\n", counts[i]);
        return 2;
      }
      runs[i].push_back(*figures);
    }
  std::vector<Figures> rows;
  for (const auto& of_count : runs) rows.push_back(medians(of_count));

  std::printf("%s view, %d cards a turn beyond the viewport's own; medians of %d rounds; times in "
              "ms, memory in MiB\n",
              library ? "library" : "store", ui::CardShelf::CARDS_PER_TURN, rounds);
  if (library)
    std::printf("(every %dth game installed and asked about updates; the view's memory holds the "
                "library list; the library is not searched)\n",
                INSTALLED_EVERY);
  // "-": not measured for this view.
  const auto cell = [](double value) {
    return value < 0 ? std::string("-") : fmt::format("{:.1f}", value);
  };
  const auto count_cell = [](double value) {
    return value < 0 ? std::string("-") : fmt::format("{:.0f}", value);
  };
  std::printf("| games | catalogue RSS | view RSS | view RSS searched | refresh work | "
              "first row painted | longest stall: opening | scrolling | searching | search "
              "cleared | leaving | search answer | leave | cards shown | card widgets | cards "
              "made by a search |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Figures& f : rows)
    std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.0f | %.0f "
                "| %s |\n",
                f.games, cell(f.catalogue_mib).c_str(), cell(f.view_mib).c_str(),
                cell(f.searched_mib).c_str(), cell(f.answer_ms).c_str(),
                cell(f.first_row_ms).c_str(), cell(f.open_stretch_ms).c_str(),
                cell(f.scroll_stretch_ms).c_str(), cell(f.search_stretch_ms).c_str(),
                cell(f.clear_stretch_ms).c_str(), cell(f.leave_stretch_ms).c_str(),
                cell(f.search_ms).c_str(), cell(f.leave_ms).c_str(), f.cards_alive,
                f.card_widgets, count_cell(f.search_new_cards).c_str());
  const Figures& last = rows.back();
  // The stall goal holds for every round, so its figure is the longest stall of any round.
  double longest = 0;
  for (const Figures& f : runs.back()) longest = std::max(longest, longest_stall(f));
  std::printf("goals at %d games: first row <= %.0f ms: %s; RSS added <= 60 MiB (%.1f): %s; "
              "no stall > %.0f ms in any round (%.1f): %s\n",
              last.games, GOAL_STRETCH_MS, verdict(last.first_row_ms, GOAL_STRETCH_MS),
              last.catalogue_mib + last.view_mib, verdict(last.catalogue_mib + last.view_mib, 60),
              GOAL_STRETCH_MS, longest, verdict(longest, GOAL_STRETCH_MS));

  struct Ratio {
    const char* name;
    double Figures::*field;
    bool judged = true;  // held to the 1.2x goal
  };
  std::vector<Ratio> ratios = {{"first row", &Figures::first_row_ms},
                               {"view RSS", &Figures::view_mib},
                               {"opening stall", &Figures::open_stretch_ms},
                               {"scrolling stall", &Figures::scroll_stretch_ms},
                               {"searching stall", &Figures::search_stretch_ms},
                               {"search cleared stall", &Figures::clear_stretch_ms},
                               {"leaving stall", &Figures::leave_stretch_ms}};
  // The work over every entry grows with them: shown, not held to the goal.
  if (library) ratios.push_back({"refresh work (10x the entries)", &Figures::answer_ms, false});
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (counts[i] != counts[i - 1] * 10) continue;
    std::printf("%d -> %d games, goal at most 1.2x: the medians' ratio (each round's own ratio, "
                "lowest to highest)\n",
                counts[i - 1], counts[i]);
    for (const Ratio& ratio : ratios) {
      const double a = rows[i - 1].*ratio.field;
      const double b = rows[i].*ratio.field;
      if (a < 0 || b < 0) continue;
      // Memory below 0.1 MiB reads as 0.1, so an empty figure makes no ratio of thousands.
      const auto floor = [&](double v) {
        return ratio.field == &Figures::view_mib ? std::max(v, 0.1) : v;
      };
      double low = 1e9, high = 0;
      for (int round = 0; round < rounds; ++round) {
        const double own =
            floor(runs[i][round].*ratio.field) / floor(runs[i - 1][round].*ratio.field);
        low = std::min(low, own);
        high = std::max(high, own);
      }
      const double whole = floor(b) / floor(a);
      std::printf("  %s %.2fx (%.2f-%.2fx)%s%s\n", ratio.name, whole, low, high,
                  ratio.judged ? ": " : "", ratio.judged ? verdict(whole, 1.2) : "");
    }
  }
  return longest < GOAL_STRETCH_MS ? 0 : 1;
}
