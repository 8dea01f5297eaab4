/*
 * Shows the recently played games as clickable rows and fills them without blocking the UI. A
 * refresh swaps the rows for a loading label and starts a worker, which reads the list and posts
 * it back; the rows are then rebuilt from it. A failure is posted the same way and only changes
 * the label's text. Widgets are touched in the posted closures, not in the worker itself.
 */
#include "ui/games/recent_games_widget.h"

#include "client/shared_state.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "ui/games/details_text.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <exception>

namespace zorvex::ui {
namespace {

constexpr int PADDING = 15;
constexpr int COLOR_BAR_WIDTH = 4;

// One recent game: turns `card` under the pointer, and a click outside its button opens it.
class RecentGameRow : public ThemedFrame {
 public:
  RecentGameRow(QWidget* parent, std::function<void()> on_click)
      : ThemedFrame(parent, {.fill = std::string(COLORS["bg_secondary"]), .corner_radius = 12}),
        on_click_(std::move(on_click)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    set_frame_style({.fill = std::string(COLORS["card"]), .corner_radius = 12});
    ThemedFrame::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    set_frame_style({.fill = std::string(COLORS["bg_secondary"]), .corner_radius = 12});
    ThemedFrame::leaveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release must land inside the row, so pressing and then dragging off it cancels the
    // click. The play button handles its own mouse events as a QPushButton, so clicking it does
    // not open the details too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        on_click_)
      on_click_();
    ThemedFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> on_click_;
};

}  // namespace

RecentGamesWidget::RecentGamesWidget(QWidget* parent, std::filesystem::path db_path,
                                     Actions actions)
    : QFrame(parent), db_path_(std::move(db_path)), actions_(std::move(actions)) {
  setObjectName("RecentGamesWidget");
  // The id selector keeps the border and background on this frame; a bare rule would be inherited
  // by the child widgets.
  setStyleSheet(qt_text("#RecentGamesWidget { background-color: " + std::string(COLORS["card"]) +
                        "; border: 1px solid " + std::string(COLORS["border"]) +
                        "; border-radius: 16px; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
  auto* header = new QHBoxLayout;
  header->addWidget(new ThemedLabel(this, "⏱️ Ostatnio grane", {.font_size = 18, .bold = true}));
  header->addStretch(1);
  auto* show_all = new ThemedButton(this, "Zobacz wszystkie →",
                                    {.fill = "transparent",
                                     .hover = std::string(COLORS["bg_secondary"]),
                                     .min_width = 150,
                                     .font_size = 12});
  connect(show_all, &QPushButton::clicked, this, [this] {
    if (actions_.on_show_all) actions_.on_show_all();
  });
  header->addWidget(show_all);
  column->addLayout(header);
  // The rows get a layout of their own, so clearing them leaves the header in place.
  rows_ = new QVBoxLayout;
  rows_->setSpacing(8);
  column->addLayout(rows_);
  // Must come after rows_ is created, since refresh starts by emptying that layout.
  refresh();
}

RecentGamesWidget::~RecentGamesWidget() = default;

// Empties rows_. takeAt hands over the layout item but not the widget in it, which still belongs
// to this frame, so the two are disposed of separately.
void RecentGamesWidget::clear_rows() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Hidden at once because deletion waits for the event loop; otherwise old rows would stay
      // visible beside the new ones. The delay also keeps a row alive when the clearing starts
      // from its own click handler.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

void RecentGamesWidget::refresh() {
  clear_rows();
  loading_ = new ThemedLabel(this, "Ładowanie...",
                             {.text_color = std::string(COLORS["text_secondary"])});
  rows_->addWidget(loading_);
  // The path and the catalogue are captured here, on the calling thread, so the worker reads no
  // members. It uses `this` just to pass it on to the posted closures.
  tasks_.spawn([db_path = db_path_, catalogue = games_data(), guard = guard_.guard(), this] {
    try {
      // Held by shared_ptr so that copying the posted closure does not copy the list.
      auto items = std::make_shared<std::vector<RecentGame>>(load_recent_games(db_path, catalogue));
      ui::post(guard, [this, items] { show_items(std::move(*items)); });
    } catch (const std::exception& error) {
      console::print("Błąd ładowania ostatnio gier: {}", error.what());
      ui::post(guard, [this] {
        // The label can be gone by now: with two refreshes overlapping, the first result clears
        // the second one's label. If the second then fails, loading_ is null after the deletion
        // and the rows already shown stay.
        if (loading_) loading_->setText("❌ Błąd ładowania");
      });
    }
  });
}

// Runs for each result that arrives, so with overlapping refreshes the last to arrive stays on
// screen. Clearing again removes the loading label or the rows of an earlier result.
void RecentGamesWidget::show_items(std::vector<RecentGame> items) {
  clear_rows();
  items_ = std::move(items);
  if (items_.empty()) {
    // The three lines share one parent widget because clear_rows disposes of the widgets directly
    // in rows_; loose labels in a nested layout would be left behind.
    auto* empty = new QWidget(this);
    auto* lines = new QVBoxLayout(empty);
    for (auto [text, style] : std::initializer_list<std::pair<QString, LabelStyle>>{
             {"🎮", {.font_size = 40}},
             {"Brak ostatnio gier",
              {.font_size = 14, .text_color = std::string(COLORS["text_secondary"])}},
             {"Zagraj w coś, aby pojawiły się tutaj!",
              {.font_size = 11, .text_color = std::string(COLORS["text_muted"])}}})
      lines->addWidget(new ThemedLabel(empty, text, style), 0, Qt::AlignHCenter);
    rows_->addWidget(empty);
    return;
  }
  for (const RecentGame& item : items_) rows_->addWidget(make_row(item));
}

QWidget* RecentGamesWidget::make_row(const RecentGame& item) {
  // The row keeps its own copy of the game pointer, so it does not depend on items_, which the
  // next result replaces.
  auto* row = new RecentGameRow(this, [this, game = item.game] {
    if (actions_.on_open) actions_.on_open(game);
  });
  row->setFixedHeight(ROW_HEIGHT);
  auto* line = new QHBoxLayout(row);
  // No left margin, so the colour bar sits flush against the row's edge.
  line->setContentsMargins(0, 0, PADDING, 0);
  auto* bar = new ThemedFrame(row, {.fill = item.color, .corner_radius = 2});
  bar->setFixedWidth(COLOR_BAR_WIDTH);
  line->addWidget(bar);
  line->addSpacing(10);

  auto* body = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  top->addWidget(new ThemedLabel(row, qt_text(item.icon), {.font_size = 24}));
  top->addWidget(new ThemedLabel(row, qt_text(item.name), {.font_size = 14, .bold = true}), 1);
  // A game with no recorded minutes gets no playtime label rather than a zero.
  if (item.playtime > 0)
    top->addWidget(new ThemedLabel(row, qt_text("⏱️ " + recent_playtime_text(item.playtime)),
                                   {.font_size = 11, .text_color = std::string(COLORS["text_secondary"])}));
  body->addLayout(top);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new ThemedLabel(row, qt_text(last_played_text(item.last_played)),
                                    {.font_size = 10, .text_color = std::string(COLORS["text_muted"])}),
                    1);
  // Checked while building, which is why the click handler below can call on_play without testing
  // it.
  if (actions_.on_play) {
    auto* play = new ThemedButton(row, "▶ Graj",
                                  {.fill = std::string(COLORS["accent"]),
                                   .text_color = "black",
                                   .width = 80,
                                   .height = 30,
                                   .font_size = 11,
                                   .bold = true});
    connect(play, &QPushButton::clicked, this,
            [this, id = item.id, path = item.install_path] { actions_.on_play(id, path); });
    bottom->addWidget(play);
  }
  body->addLayout(bottom);
  line->addLayout(body, 1);
  return row;
}

}  // namespace zorvex::ui
