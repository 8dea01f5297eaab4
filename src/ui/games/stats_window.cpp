/*
 * Shows playtime statistics in a dialog: summary tiles, a bar chart of the top games and a full
 * list. The window appears first; a worker then fetches the library ids, builds the statistics and
 * posts the outcome back, where the content is replaced by the statistics, a no-data message or an
 * error. The loading_ flag allows one load at a time and also covers the pause before a manual
 * reload. lifetime_ tracks running tasks and whether the dialog has closed, so a late result is
 * not drawn into a closed window.
 */
#include "ui/games/stats_window.h"

#include "client/shared_state.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "core/text.h"
#include "ui/games/details_text.h"
#include "ui/games/modal_window.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>

namespace zorvex::ui {
namespace {

constexpr int HEADER_HEIGHT = 80;
constexpr int TILE_HEIGHT = 110;
// Limit handed to utf8_prefix for the error text in the window; the console gets the full text.
constexpr int FAILURE_TEXT_LENGTH = 100;

// A row that turns `bg_secondary` under the pointer.
class HoverRow : public ThemedFrame {
 public:
  explicit HoverRow(QWidget* parent) : ThemedFrame(parent, {.corner_radius = 8}) {}

 protected:
  void enterEvent(QEnterEvent* event) override {
    set_frame_style({.fill = std::string(COLORS["bg_secondary"]), .corner_radius = 8});
    ThemedFrame::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    // No fill is given, which restores the look the row was constructed with.
    set_frame_style({.corner_radius = 8});
    ThemedFrame::leaveEvent(event);
  }
};

QString game_title(const StatRecord& record) { return qt_text(record.icon + " " + record.name); }

}  // namespace

StatsWindow::StatsWindow(QWidget* parent, StatsSources sources)
    : QDialog(parent), sources_(std::move(sources)) {
  QVBoxLayout* outer =
      set_up_modal_window(*this, "📊 Statystyki czasu grania", WINDOW_WIDTH, WINDOW_HEIGHT);

  auto* header = new ThemedFrame(this, {.fill = std::string(COLORS["bg_secondary"])});
  header->setFixedHeight(HEADER_HEIGHT);
  auto* header_line = new QHBoxLayout(header);
  header_line->setContentsMargins(20, 0, 20, 0);
  header_line->addWidget(
      new ThemedLabel(header, "📊 Statystyki czasu grania", {.font_size = 24, .bold = true}), 1);
  auto* reload = new ThemedButton(header, "🔄",
                                  {.fill = "transparent",
                                   .hover = std::string(COLORS["card"]),
                                   .width = 40,
                                   .height = 40});
  reload->setAccessibleName("Odśwież statystyki");
  connect(reload, &QPushButton::clicked, this, &StatsWindow::refresh);
  header_line->addWidget(reload);
  outer->addWidget(header);

  content_ = new ScrollColumn(this);
  content_->column()->setContentsMargins(20, 20, 20, 20);
  content_->column()->setSpacing(15);
  outer->addWidget(content_, 1);

  // Centres on the primary screen. Its geometry includes the screen's offset on the desktop, so
  // this also works when that screen does not start at 0,0. With no screen reported, the position
  // is left to the window system.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QPoint centre = screen->geometry().center();
    move(centre.x() - WINDOW_WIDTH / 2, centre.y() - WINDOW_HEIGHT / 2);
  }
  // Shown before loading, so the window does not wait for the library. This first load skips the
  // label and the pause that refresh adds.
  show();
  load_stats();
}

StatsWindow::~StatsWindow() = default;

// Puts up a loading label and starts the load after RELOAD_DELAY_MS. A click during a load or
// during the pause is ignored, because loading_ is set right here and not just when the worker
// starts.
void StatsWindow::refresh() {
  if (loading_) return;
  loading_ = true;
  content_->clear();
  content_->column()->addWidget(new ThemedLabel(
      content_->content(), "Ładowanie statystyk...",
      {.font_size = 14, .text_color = std::string(COLORS["text_secondary"])}));
  // With `this` as the timer's context, the callback is dropped if the window is destroyed first.
  // The flag must be cleared before load_stats, which returns at once while it is set.
  QTimer::singleShot(RELOAD_DELAY_MS, this, [this] {
    loading_ = false;
    load_stats();
  });
}

// Gathers the statistics on a worker and draws them in a closure posted back with the guard. The
// worker gets copies of the sources and the catalogue and leaves the members alone; loading_,
// lifetime_ and the widgets are used in the posted part.
void StatsWindow::load_stats() {
  if (loading_) return;
  loading_ = true;
  // Paired with task_finished in the posted closure.
  lifetime_.task_started();
  tasks_.spawn([sources = sources_, catalogue = games_data(), guard = guard_.guard(), this] {
    std::optional<PlayStats> stats;
    std::string failure;
    try {
      // A source without a library_ids callback is treated like one that returns nothing: both end
      // in the error message. An empty list of ids is different, as it still goes through
      // build_play_stats.
      const std::optional<std::vector<std::string>> ids =
          sources.library_ids ? sources.library_ids() : std::nullopt;
      if (ids)
        stats = build_play_stats(*ids, sources.playtime, catalogue);
      else
        failure = "Nie udało się pobrać biblioteki";
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // stats is empty after a missing library as well as after an exception, so this one test
    // covers both failures.
    if (!stats) console::print("Błąd ładowania statystyk: {}", failure);
    ui::post(guard, [this, stats = std::move(stats), failure] {
      // The bookkeeping comes before the closed check, so a task that ends after the dialog was
      // closed is still counted as finished.
      lifetime_.task_finished();
      loading_ = false;
      if (lifetime_.closed()) return;
      // Cleared only now, once there is something to replace the loading label or the old content
      // with.
      content_->clear();
      // stats must be tested before its records are read, since it holds no value after a failure.
      if (!stats)
        show_error(failure);
      else if (stats->records.empty())
        show_no_data();
      else
        show_stats(*stats);
    });
  });
}

// The call order is the order on the page, as each part appends itself to the same column.
void StatsWindow::show_stats(const PlayStats& stats) {
  add_summary(stats);
  add_chart(stats);
  add_list(stats);
}

void StatsWindow::add_summary(const PlayStats& stats) {
  // One widget for the row, so that clearing the content takes the tiles with it.
  auto* row = new QWidget(content_->content());
  auto* tiles = new QHBoxLayout(row);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(10);
  const std::array<std::array<QString, 3>, 3> texts = {{
      {"🎮", QString::number(stats.records.size()), "gier"},
      {"⏱️", qt_text(hours_then_minutes(stats.total_minutes)), "łącznie"},
      {"📊", qt_text(average_hours_text(stats)), "średnio na grę"},
  }};
  for (const auto& [emoji, value, caption] : texts) {
    auto* tile =
        new ThemedFrame(row, {.fill = std::string(COLORS["bg_secondary"]), .corner_radius = 12});
    tile->setFixedHeight(TILE_HEIGHT);
    auto* lines = new QVBoxLayout(tile);
    lines->setContentsMargins(8, 6, 8, 6);
    lines->setSpacing(0);
    lines->addWidget(new ThemedLabel(tile, emoji, {.font_size = 18}), 0, Qt::AlignHCenter);
    lines->addWidget(new ThemedLabel(tile, value, {.font_size = 18, .bold = true}), 0,
                     Qt::AlignHCenter);
    lines->addWidget(new ThemedLabel(tile, caption,
                                     {.font_size = 11, .text_color = std::string(COLORS["text_secondary"])}),
                     0, Qt::AlignHCenter);
    // Equal stretch gives the three tiles the same share of the width, whatever their texts.
    tiles->addWidget(tile, 1);
  }
  content_->column()->addWidget(row);
}

// Draws a bar for each of the first TOP_GAMES records. Nothing is sorted here: the records are
// taken in the order they arrive, so they have to come with the longest playtime first for the
// heading to be true.
void StatsWindow::add_chart(const PlayStats& stats) {
  QWidget* page = content_->content();
  auto* panel = new ThemedFrame(page, {.fill = std::string(COLORS["card"]), .corner_radius = 12});
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(15, 15, 15, 15);
  column->addWidget(
      new ThemedLabel(panel, "📈 Top 5 gier według czasu gry", {.font_size = 16, .bold = true}));
  // Capped by the number of records, since an iterator past the end would be invalid: with 3
  // records and a higher limit, the chart stops after 3.
  const auto top_end = stats.records.begin() +
                       std::min<std::ptrdiff_t>(TOP_GAMES, static_cast<std::ptrdiff_t>(stats.records.size()));
  // The scale for the bars, taken from the charted records alone: hours of 10, 4 and 1 give 10,
  // and each bar is sized against that. If none of them has any hours it stays 0, and bar_width
  // receives 0 for both arguments.
  double largest = 0;
  for (auto it = stats.records.begin(); it != top_end; ++it) largest = std::max(largest, it->hours);
  for (auto it = stats.records.begin(); it != top_end; ++it) {
    auto* row = new QHBoxLayout;
    row->addWidget(new ThemedLabel(panel, game_title(*it),
                                   {.font_size = 12, .wrap_width = 240, .width = 250}));
    auto* bar = new ThemedFrame(
        panel, {.fill = std::string(COLORS[bar_color_key(it->hours)]), .corner_radius = 4});
    bar->setFixedSize(bar_width(it->hours, largest), 20);
    // The bar has no text of its own, so it carries the game's title for screen readers.
    bar->setAccessibleName(game_title(*it));
    row->addWidget(bar);
    // Takes up the room the bar leaves, which lines the times up at the right edge however long
    // the bars are.
    row->addStretch(1);
    row->addWidget(new ThemedLabel(panel, qt_text(hours_then_minutes(it->minutes)),
                                   {.font_size = 11, .bold = true, .width = 80}));
    column->addLayout(row);
  }
  content_->column()->addWidget(panel);
}

// Lists all records under a header row. Header and rows are separate frames with separate layouts,
// not a grid, so the columns line up only while the time label has the same width, 120, in both.
void StatsWindow::add_list(const PlayStats& stats) {
  QWidget* page = content_->content();
  auto* panel = new ThemedFrame(page, {.fill = std::string(COLORS["card"]), .corner_radius = 12});
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(15, 15, 15, 15);
  column->addWidget(new ThemedLabel(panel, "🎮 Wszystkie gry", {.font_size = 16, .bold = true}));
  auto* head = new ThemedFrame(panel, {.fill = std::string(COLORS["bg_secondary"]), .corner_radius = 8});
  auto* head_line = new QHBoxLayout(head);
  head_line->addWidget(new ThemedLabel(head, "Gra", {.bold = true}), 1);
  auto* time_head = new ThemedLabel(head, "Czas grania", {.bold = true, .width = 120});
  time_head->setAlignment(Qt::AlignCenter);
  head_line->addWidget(time_head);
  column->addWidget(head);
  for (const StatRecord& record : stats.records) {
    auto* row = new HoverRow(panel);
    auto* line = new QHBoxLayout(row);
    // Left-aligned: a name narrower than its room would otherwise sit in the room's middle and
    // push the time away from its header.
    line->addWidget(new ThemedLabel(row, game_title(record), {.font_size = 13, .wrap_width = 500}), 1,
                    Qt::AlignLeft | Qt::AlignVCenter);
    auto* time = new ThemedLabel(row, qt_text(hours_then_minutes(record.minutes)),
                                 {.font_size = 13,
                                  .bold = true,
                                  .text_color = std::string(COLORS["accent"]),
                                  .width = 120});
    time->setAlignment(Qt::AlignCenter);
    line->addWidget(time);
    column->addWidget(row);
  }
  content_->column()->addWidget(panel);
}

// Stands in for all three sections when the load succeeded but produced no records.
void StatsWindow::show_no_data() {
  QWidget* page = content_->content();
  content_->column()->addWidget(new ThemedLabel(page, "🎮", {.font_size = 50}), 0, Qt::AlignHCenter);
  content_->column()->addWidget(
      new ThemedLabel(page, "Brak danych o czasie grania", {.font_size = 16, .bold = true}), 0,
      Qt::AlignHCenter);
  content_->column()->addWidget(
      new ThemedLabel(page, "Zagraj w jakieś gry, aby zobaczyć statystyki!",
                      {.font_size = 12, .text_color = std::string(COLORS["text_secondary"])}),
      0, Qt::AlignHCenter);
  // The stretch takes the spare height, keeping the message together at the top.
  content_->column()->addStretch(1);
}

void StatsWindow::show_error(const std::string& failure) {
  QWidget* page = content_->content();
  content_->column()->addWidget(new ThemedLabel(page, "❌", {.font_size = 50}), 0, Qt::AlignHCenter);
  content_->column()->addWidget(
      new ThemedLabel(page, "Błąd ładowania statystyk",
                      {.font_size = 16, .bold = true, .text_color = std::string(COLORS["danger"])}),
      0, Qt::AlignHCenter);
  // An exception may carry an empty message, which would leave a blank line under the heading, so
  // a general text is used then.
  const std::string shown = failure.empty() ? "Nieznany błąd" : utf8_prefix(failure, FAILURE_TEXT_LENGTH);
  content_->column()->addWidget(
      new ThemedLabel(page, qt_text(shown),
                      {.font_size = 12, .text_color = std::string(COLORS["text_secondary"]), .wrap_width = 600}),
      0, Qt::AlignHCenter);
  content_->column()->addStretch(1);
}

// QDialog routes accepting, rejecting and Escape through done, so this one override notes the
// closing for all of them. A load still running is not waited for here; its posted closure checks
// lifetime_.closed() and leaves the content alone.
void StatsWindow::done(int result) {
  QDialog::done(result);
  lifetime_.close();
}

}  // namespace zorvex::ui
