/*
 * Builds the store page of one game and runs its two background jobs, loading the screenshots and
 * adding the game to the library. The constructor stacks the sections, shows the window and starts
 * the screenshot worker; the other worker starts on a click. Each job is counted in lifetime_
 * before it is spawned and sends its answer back through ui::post, where the count drops first and
 * the widgets are touched only if the window is still open. Closing ends in done(), which raises
 * the stop flag and leaves the deletion to lifetime_.
 */
#include "ui/games/store_game_detail_window.h"

#include "client/shared_state.h"
#include "core/dispatcher.h"
#include "ui/games/centre_on_parent.h"
#include "ui/games/game_labels.h"
#include "ui/games/place_layout.h"
#include "ui/games/screenshot_carousel.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/read_only_text.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace zorvex::ui {
namespace {

constexpr int PAGE_MARGIN = 20;
constexpr int SECTION_GAP = 15;
constexpr int PANEL_PADDING = 15;
constexpr int SECTION_TITLE_SIZE = 18;
constexpr int DESCRIPTION_HEIGHT = 200;
constexpr int ADD_BUTTON_HEIGHT = 50;
constexpr int BACK_BUTTON_HEIGHT = 40;
constexpr int TITLE_GAP = 20;  // between the title and the icon or the price
// Serves both as the fallback text and as the mark of a missing rating: build_header compares
// against it to decide whether to put a star in front.
constexpr std::string_view NO_RATING = "Brak oceny";

// One label and value pair of the grid: `key` names the field of the game record and `fallback` is
// passed along when that field is read. detail_value does not use the fallback of the "publisher"
// row.
struct DetailRow {
  QString label;
  std::string_view key;
  std::string_view fallback;
};

// The details grid, filled two pairs a line, left to right.
const std::array<DetailRow, 6> DETAILS_CONFIG = {{
    {"🎮 Gatunek:", "genre", "Nieznany"},
    {"🏢 Wydawca:", "publisher", ""},
    {"📅 Data premiery:", "releaseDate", "Brak danych"},
    {"🔢 Wersja:", "version", "1.0"},
    {"💾 Rozmiar:", "size", "Nieznany"},
    {"🌐 Język:", "language", "Polski/Angielski"},
}};

// The publisher is the one row with a second source: an empty publisher gives way to the
// developer, and only when both are empty does "Nieznany" appear. A game with no publisher and the
// developer "Studio" shows "Studio".
std::string detail_value(const GameRecord& game, const DetailRow& row) {
  if (row.key != "publisher") return game.text(row.key, row.fallback);
  std::string publisher = game.text("publisher");
  if (publisher.empty()) publisher = game.text("developer");
  return publisher.empty() ? "Nieznany" : publisher;
}

QString text_of(const GameRecord& game, std::string_view field, std::string_view fallback) {
  return qt_text(game.text(field, fallback));
}

// A refused addition reads as the server's `error`, else the whole answer.
std::string refusal_text(const nlohmann::ordered_json& result) {
  // contains() must come first, because [] on a const JSON object requires the key to exist. A
  // plain string or an object without `error` is shown as a whole.
  const nlohmann::ordered_json& shown =
      result.is_object() && result.contains("error") ? result["error"] : result;
  // A string is taken without its JSON quotes and anything else is serialised: {"error": "Brak"}
  // reads as Brak, {"error": {"code": 5}} as {"code":5}.
  return shown.is_string() ? shown.get<std::string>() : shown.dump();
}

// The frame is only a child of the page at this point; the caller must still add it to the page's
// layout.
ThemedFrame* panel(QWidget* page) {
  return new ThemedFrame(page, {.fill = std::string(COLORS["bg_secondary"]), .corner_radius = 12});
}

// Installs the column as the frame's own layout with the title as its first entry, so whatever a
// caller adds lands below the title. Call it once per frame, as a widget holds a single layout.
QVBoxLayout* panel_column(ThemedFrame* frame, const QString& title) {
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(PANEL_PADDING, PANEL_PADDING, PANEL_PADDING, PANEL_PADDING);
  column->addWidget(new ThemedLabel(frame, title, {.font_size = SECTION_TITLE_SIZE, .bold = true}));
  return column;
}

}  // namespace

StoreGameDetailWindow::StoreGameDetailWindow(QWidget* parent, GamePtr game,
                                             std::function<void()> on_add_callback,
                                             StoreDetailServices services)
    : QDialog(parent),
      game_(std::move(game)),
      on_add_callback_(std::move(on_add_callback)),
      services_(std::move(services)) {
  setWindowTitle(text_of(*game_, "name", "Unknown") + " - Szczegóły");
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  // Set before show(), since Qt ignores a change of modality on a visible window. show() returns
  // at once, so the modal window does not block the code that creates it.
  setWindowModality(Qt::ApplicationModal);
  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", COLORS["bg"]);
  setStyleSheet(sheet.text());

  auto* scroll = new ScrollColumn(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  QWidget* page = scroll->content();
  scroll->column()->setContentsMargins(PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN);
  scroll->column()->setSpacing(SECTION_GAP);

  // Each section appends itself to the page's layout, so the order of these calls is the order on
  // the page. build_screenshots must also run before start_loading_screenshots, which looks at
  // carousel_.
  build_header(page);
  build_description(page);
  build_details(page);
  build_screenshots(page);
  build_actions(page);

  centre_on_parent(*this, parent);
  show();
  start_loading_screenshots();
}

// Covers a window destroyed without passing through done(), for instance by its parent: the flag
// is raised before tasks_ is destroyed and joins the workers.
StoreGameDetailWindow::~StoreGameDetailWindow() { *stop_ = true; }

// The icon and the price are created first because the block between them is laid out against
// both: it starts after the one and ends before the other, with TITLE_GAP on each side.
void StoreGameDetailWindow::build_header(QWidget* page) {
  auto* header = new ThemedFrame(page, {.fill = std::string(COLORS["bg_secondary"])});
  header->setFixedHeight(HEADER_HEIGHT);
  auto* place = new PlaceLayout(header);

  auto* icon = new ThemedLabel(header, text_of(*game_, "icon", "🎮"), {.font_size = ICON_FONT_SIZE});
  place->place(icon, {.rel_x = 0.15, .rel_y = 0.5, .anchor = Qt::AlignCenter});

  auto* price =
      new ThemedLabel(header, qt_text(price_text(*game_)),
                      {.font_size = PRICE_FONT_SIZE,
                       .bold = true,
                       .text_color = std::string(COLORS[is_free(*game_) ? "success" : "text"])});
  place->place(price, {.rel_x = 0.95, .rel_y = 0.5, .anchor = Qt::AlignRight | Qt::AlignVCenter});

  auto* info = new QWidget(header);
  auto* lines = new QVBoxLayout(info);
  lines->setContentsMargins(0, 0, 0, 0);
  // A name or developer longer than the room left of the price ends in "…" (tooltip: all); the
  // name first takes smaller type.
  auto* title =
      new ElidedLabel(info, text_of(*game_, "name", "Unknown"), TITLE_FONT_SIZE, true, COLORS["text"]);
  // The title starts at 28 points and loses one point at a time while it is too wide; at 18 it
  // stops shrinking and is cut instead.
  title->shrink_down_to(SMALLEST_TITLE_FONT_SIZE);
  lines->addWidget(title);
  lines->addWidget(new ElidedLabel(info,
                                   "👤 " + text_of(*game_, "developer", "Nieznany deweloper"), 14,
                                   false, COLORS["text_secondary"]));
  auto* rating_line = new QHBoxLayout;
  const std::string rating = game_->text("rating", NO_RATING);
  rating_line->addWidget(
      new ThemedLabel(info, qt_text(rating == NO_RATING ? rating : "⭐ " + rating),
                      {.font_size = 12, .text_color = std::string(COLORS["warning"])}));
  rating_line->addWidget(new ThemedLabel(info, qt_text(pegi_text(*game_)),
                                         {.font_size = 12,
                                          .bold = true,
                                          .text_color = "white",
                                          .fill = std::string(pegi_color(*game_)),
                                          .corner_radius = 4,
                                          .padding_x = 8,
                                          .padding_y = 2}));
  rating_line->addStretch(1);
  lines->addLayout(rating_line);
  place->place(info, {.rel_x = 0.3,
                      .rel_y = 0.5,
                      .anchor = Qt::AlignLeft | Qt::AlignVCenter,
                      .starts_after = icon,
                      .ends_before = price,
                      .gap = TITLE_GAP});

  page->layout()->addWidget(header);
}

void StoreGameDetailWindow::build_description(QWidget* page) {
  ThemedFrame* frame = panel(page);
  QVBoxLayout* column = panel_column(frame, "📝 Opis gry");
  column->addWidget(new ReadOnlyText(frame, text_of(*game_, "description", "Brak opisu"),
                                    DESCRIPTION_HEIGHT, 13));
  page->layout()->addWidget(frame);
}

void StoreGameDetailWindow::build_details(QWidget* page) {
  ThemedFrame* frame = panel(page);
  QVBoxLayout* column = panel_column(frame, "📊 Szczegóły");
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(PANEL_PADDING);
  for (std::size_t i = 0; i < DETAILS_CONFIG.size(); ++i) {
    const DetailRow& row = DETAILS_CONFIG[i];
    const int line = static_cast<int>(i / 2);
    const int pair = static_cast<int>(i % 2) * 2;
    grid->addWidget(
        new ThemedLabel(
            frame, row.label,
            {.font_size = 12, .bold = true, .text_color = std::string(COLORS["text_secondary"])}),
        line, pair);
    grid->addWidget(new ThemedLabel(frame, qt_text(detail_value(*game_, row)), {.font_size = 12}),
                    line, pair + 1);
  }
  // Only the value columns, 1 and 3, stretch; the label columns keep the width of their text.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  column->addLayout(grid);
  page->layout()->addWidget(frame);
}

void StoreGameDetailWindow::build_screenshots(QWidget* page) {
  const auto urls = game_->screenshots();
  // Without screenshots the whole panel is left out and carousel_ stays null, which
  // start_loading_screenshots relies on.
  if (urls.empty()) return;
  ThemedFrame* frame = panel(page);
  QVBoxLayout* column = panel_column(frame, "🖼️ Zrzuty ekranu");
  // The carousel is told only the number of pictures here; the pictures follow through
  // set_pictures once the worker has answered.
  carousel_ = new ScreenshotCarousel(frame, urls.size());
  column->addWidget(carousel_);
  page->layout()->addWidget(frame);
}

void StoreGameDetailWindow::build_actions(QWidget* page) {
  add_button_ = new ThemedButton(page, add_button_text(),
                                 {.fill = std::string(COLORS["success"]),
                                  .hover = std::string(COLORS["success_hover"]),
                                  .height = ADD_BUTTON_HEIGHT,
                                  .font_size = 16,
                                  .bold = true});
  connect(add_button_, &QPushButton::clicked, this, &StoreGameDetailWindow::add_to_library);
  page->layout()->addWidget(add_button_);

  auto* back = new ThemedButton(page, "🔙 Wróć do sklepu",
                                {.fill = std::string(COLORS["bg_secondary"]),
                                 .hover = std::string(COLORS["card"]),
                                 .height = BACK_BUTTON_HEIGHT});
  // QDialog answers the close event of a visible dialog by rejecting it, so this button also ends
  // in done().
  connect(back, &QPushButton::clicked, this, &QDialog::close);
  page->layout()->addWidget(back);
}

// Also used to restore the caption after a refused addition. A paid game shows its price with two
// decimals: 49.9 gives "Kup za 49.90 zł".
QString StoreGameDetailWindow::add_button_text() const {
  if (is_free(*game_)) return "🎮 Graj za darmo";
  return qt_text(fmt::format("🛒 Kup za {:.2f} zł", game_->price()));
}

void StoreGameDetailWindow::start_loading_screenshots() {
  if (carousel_ == nullptr || !services_.send) return;
  // Counted before the spawn, so that closing the window right afterwards already finds a running
  // worker and holds back the deletion.
  lifetime_.task_started();
  // The worker gets its own copies of the urls and the loader and shares the stop flag, so it
  // reads no member of the window while loading. `this` is used only in the posted answer, which
  // the guard drops if the window has gone.
  tasks_.spawn([loader = ScreenshotLoader(services_.send), urls = game_->screenshots(),
                stop = stop_, guard = guard_.guard(), this] {
    auto loaded = std::make_shared<LoadedScreenshots>(loader.load(urls, *stop));
    ui::post(guard, [this, loaded] {
      // Must run even when the window is closed, or the count would never reach zero and the
      // window would never be deleted. It only schedules the deletion, so the members can still be
      // read on the next line.
      lifetime_.task_finished();
      if (!lifetime_.closed()) carousel_->set_pictures(*loaded);
    });
  });
}

void StoreGameDetailWindow::add_to_library() {
  if (!current_user()) {
    show_error(this, "Musisz być zalogowany!");
    return;
  }
  // Disabled until the answer arrives, so a second click cannot send the same game twice.
  add_button_->setEnabled(false);
  add_button_->setText("⏳ Dodawanie...");
  lifetime_.task_started();
  // The stop flag is not handed to this worker: closing the window does not cancel an addition
  // already under way, and its answer then only lowers the count.
  tasks_.spawn([add = services_.add_to_library, id = game_->id(), guard = guard_.guard(), this] {
    auto [success, result] = add(id);
    ui::post(guard, [this, success, result = std::move(result)] {
      lifetime_.task_finished();
      if (!lifetime_.closed()) on_add_answer(success, result);
    });
  });
}

// A refusal brings the button back so that the user can try again. A success leaves it disabled,
// tells the user, runs the optional callback and closes the window, in that order.
void StoreGameDetailWindow::on_add_answer(bool success, const nlohmann::ordered_json& result) {
  if (!success) {
    show_error(this, qt_text("Nie udało się dodać gry:\n" + refusal_text(result)));
    add_button_->setEnabled(true);
    add_button_->setText(add_button_text());
    return;
  }
  show_info(this, "✅ " + text_of(*game_, "name", "Gra") + " została dodana do biblioteki!");
  if (on_add_callback_) on_add_callback_();
  close();
}

// The common end of closing, accepting and rejecting. The dialog is hidden first, so the user sees
// it go at once even while a worker runs.
void StoreGameDetailWindow::done(int result) {
  QDialog::done(result);
  *stop_ = true;
  // A repeated done() does no harm: the second close() returns false and schedules nothing.
  lifetime_.close();
}

}  // namespace zorvex::ui
