/*
 * Builds the modal dialog of one game: a coloured header above a scrolling page with panels for
 * description, statistics, tags and notes. The constructor does the whole assembly, and the panels
 * that need stored data read it through run_database_step while they are built. Later changes come
 * from button clicks: tag edits write to the database and then redraw the tag row from it, while
 * the note is written only by save_notes. The methods share game_, the db_ reference and the
 * pointers to the tag row and the notes box, which are set during the build.
 */
#include "ui/games/game_details_window.h"

#include "core/text.h"
#include "storage/database.h"
#include "ui/games/centre_on_parent.h"
#include "ui/games/database_step.h"
#include "ui/games/details_text.h"
#include "ui/games/modal_window.h"
#include "ui/games/place_layout.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include <array>

namespace zorvex::ui {
namespace {

constexpr int PANEL_PADDING = 15;
constexpr int PANEL_TITLE_SIZE = 16;
constexpr int DESCRIPTION_WRAP = 550;
constexpr int CLOSE_BUTTON_SIZE = 40;
constexpr int TAG_HEIGHT = 30;

QString field(const GameRecord& game, std::string_view key, std::string_view fallback) {
  return qt_text(game.text(key, fallback));
}

ThemedLabel* panel_title(QWidget* frame, const QString& title) {
  return new ThemedLabel(frame, title, {.font_size = PANEL_TITLE_SIZE, .bold = true});
}

// A full-width `card` panel below the others, with its title unless that is empty.
QVBoxLayout* panel(QWidget* page, const QString& title, QWidget** frame_out = nullptr) {
  auto* frame = new ThemedFrame(page, {.fill = std::string(COLORS["card"]), .corner_radius = 12});
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(PANEL_PADDING, PANEL_PADDING, PANEL_PADDING, PANEL_PADDING);
  if (!title.isEmpty()) column->addWidget(panel_title(frame, title));
  // Panels land on the page in the order they are made, so the call order in build_content is the
  // order on screen. The page must already have a layout.
  page->layout()->addWidget(frame);
  // Callers that add widgets of their own need the frame as parent, since the returned layout is
  // not a widget.
  if (frame_out) *frame_out = frame;
  return column;
}

}  // namespace

// The game must not be null, as its name is read at once, and the database must outlive the
// window, which keeps only a reference. The title reads game_ because the parameter has been moved
// from.
GameDetailsWindow::GameDetailsWindow(QWidget* parent, GamePtr game, Database& db)
    : QDialog(parent), game_(std::move(game)), db_(db) {
  // Closing deletes the window, so it must be created with new and not be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* outer = set_up_modal_window(*this, "Szczegóły: " + field(*game_, "name", "Unknown"),
                                           WINDOW_WIDTH, WINDOW_HEIGHT);
  // The header adds itself through layout(), so set_up_modal_window has to come first. The content
  // follows and, with stretch 1, takes the height that the fixed header leaves.
  build_header();
  outer->addWidget(build_content(), 1);
  connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QDialog::close);
  centre_on_parent(*this, parent);
  show();
}

void GameDetailsWindow::build_header() {
  auto* header = new ThemedFrame(
      this, {.fill = game_->text("color", std::string(COLORS["accent"]))});
  header->setFixedHeight(HEADER_HEIGHT);
  auto* place = new PlaceLayout(header);
  place->place(new ThemedLabel(header, field(*game_, "icon", "🎮"), {.font_size = ICON_FONT_SIZE}),
               {.rel_x = 0.5, .rel_y = 0.5, .anchor = Qt::AlignCenter});
  auto* close_button = new ThemedButton(header, "✕",
                                        {.fill = "transparent",
                                         .hover = std::string(COLORS["danger"]),
                                         .width = CLOSE_BUTTON_SIZE,
                                         .height = CLOSE_BUTTON_SIZE,
                                         .font_size = 16});
  connect(close_button, &QPushButton::clicked, this, &QDialog::close);
  // The anchor names the point of the button that is placed: on a header 600 pixels wide its right
  // edge sits at x = 588 and its top at y = 10.
  place->place(close_button,
               {.rel_x = 0.98, .rel_y = 0, .offset_y = 10, .anchor = Qt::AlignRight | Qt::AlignTop});
  layout()->addWidget(header);
}

QWidget* GameDetailsWindow::build_content() {
  auto* scroll = new ScrollColumn(this);
  QWidget* page = scroll->content();
  scroll->column()->setContentsMargins(20, 10, 20, 10);
  scroll->column()->setSpacing(10);
  page->layout()->addWidget(
      new ThemedLabel(page, field(*game_, "name", "Unknown"), {.font_size = 24, .bold = true}));
  page->layout()->addWidget(new ThemedLabel(
      page,
      qt_text("👤 " + game_->text("developer", "Nieznany") + "  •  📅 " +
              game_->text("releaseDate", "Brak") + "  •  ⭐ " + game_->text("rating", "Brak")),
      {.font_size = 12, .text_color = std::string(COLORS["text_secondary"])}));
  build_description(page);
  build_statistics(page);
  build_tags(page);
  build_notes(page);
  auto* close_button = new ThemedButton(page, "Zamknij",
                                        {.fill = std::string(COLORS["bg_secondary"]),
                                         .hover = std::string(COLORS["card"]),
                                         .width = 200,
                                         .height = 40,
                                         .font_size = 13});
  connect(close_button, &QPushButton::clicked, this, &QDialog::close);
  // Goes through the typed column because QLayout::addWidget takes no alignment.
  scroll->column()->addWidget(close_button, 0, Qt::AlignHCenter);
  return scroll;
}

void GameDetailsWindow::build_description(QWidget* page) {
  QWidget* frame = nullptr;
  QVBoxLayout* column = panel(page, "📝 Opis", &frame);
  auto* text = new ThemedLabel(
      frame, qt_text(truncate_text(game_->text("description", "Brak opisu"))),
      {.font_size = 12, .wrap_width = DESCRIPTION_WRAP});
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(text);
}

void GameDetailsWindow::build_statistics(QWidget* page) {
  QWidget* frame = nullptr;
  QVBoxLayout* column = panel(page, "📊 Statystyki", &frame);
  std::int64_t minutes = 0;
  // The step must have run by the time it returns, since the lambda writes to a local that is
  // formatted just below. If nothing is assigned, the playtime shown is that of 0 minutes.
  run_database_step(this, "czas gry", [&] { minutes = db_.get_playtime(game_->id()); });
  const std::array<std::pair<QString, std::string>, 4> cells = {{
      {"⏱️ Czas gry", hours_and_minutes(minutes)},
      {"🏢 Deweloper", game_->text("developer", "Nieznany")},
      {"🏷️ Gatunek", game_->text("genre", "Nieznany")},
      {"💾 Wersja", game_->text("version", "1.0")},
  }};
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    auto* cell = new QWidget(frame);
    auto* lines = new QVBoxLayout(cell);
    lines->setContentsMargins(0, 5, 0, 5);
    lines->addWidget(new ThemedLabel(cell, cells[i].first,
                                     {.font_size = 10, .text_color = std::string(COLORS["text_muted"])}));
    lines->addWidget(new ThemedLabel(cell, qt_text(cells[i].second), {.font_size = 13, .bold = true}));
    // Fills row by row, two cells to a row: i = 2 goes to row 1, column 0, and i = 3 to row 1,
    // column 1.
    grid->addWidget(cell, static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
}

void GameDetailsWindow::build_tags(QWidget* page) {
  QWidget* frame = nullptr;
  // No title is passed because it has to share a row with the add button.
  QVBoxLayout* column = panel(page, QString(), &frame);
  auto* top = new QHBoxLayout;
  top->addWidget(panel_title(frame, "🏷️ Tagi"));
  top->addStretch(1);
  auto* add = new ThemedButton(frame, "➕ Dodaj",
                               {.fill = std::string(COLORS["success"]),
                                .hover = std::string(COLORS["success_hover"]),
                                .width = 80,
                                .height = 30,
                                .font_size = 11});
  connect(add, &QPushButton::clicked, this, &GameDetailsWindow::add_tag);
  top->addWidget(add);
  column->addLayout(top);
  // The tags get a widget of their own, so refresh_tags can empty its layout without touching the
  // title row. Both members must be set before the first refresh.
  tags_ = new QWidget(frame);
  tags_line_ = new QHBoxLayout(tags_);
  tags_line_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(tags_);
  refresh_tags();
}

void GameDetailsWindow::refresh_tags() {
  // takeAt hands over the layout item but leaves its widget alive, so both are disposed of here;
  // the trailing stretch is an item without a widget. deleteLater is needed because a removal
  // starts in the click of a button inside one of these bubbles, and that button must live until
  // its handler returns.
  while (QLayoutItem* item = tags_line_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  std::vector<std::string> tags;
  run_database_step(this, "tagi", [&] { tags = db_.get_game_tags(game_->id()); });
  if (tags.empty()) {
    tags_line_->addWidget(new ThemedLabel(tags_, "Brak tagów - kliknij '+' aby dodać",
                                          {.font_size = 11, .text_color = std::string(COLORS["text_muted"])}));
  }
  for (const std::string& tag : tags) {
    auto* bubble = new ThemedFrame(tags_, {.fill = std::string(COLORS["accent"]), .corner_radius = 15});
    bubble->setFixedHeight(TAG_HEIGHT);
    auto* line = new QHBoxLayout(bubble);
    line->setContentsMargins(10, 0, 5, 0);
    line->addWidget(new ThemedLabel(bubble, qt_text(tag), {.font_size = 11, .text_color = "black"}));
    auto* remove = new ThemedButton(bubble, "×",
                                    {.fill = "transparent",
                                     .text_color = "black",
                                     .hover = std::string(COLORS["danger"]),
                                     .width = 20,
                                     .height = 20,
                                     .font_size = 14,
                                     .bold = true});
    // The visible text is the same "×" on each bubble, so the accessible name says which tag the
    // button removes.
    remove->setAccessibleName(qt_text("Usuń tag " + tag));
    // The tag is captured by value, because the loop's string is gone by the time of a click.
    // remove_tag receives a reference to this copy.
    connect(remove, &QPushButton::clicked, this, [this, tag] { remove_tag(tag); });
    line->addWidget(remove);
    tags_line_->addWidget(bubble);
  }
  tags_line_->addStretch(1);
}

void GameDetailsWindow::add_tag() {
  const std::optional<QString> answer = ask_text(this, "Dodaj tag", "Nazwa tagu:");
  if (!answer) return;
  // Input that yields no tag ends the method just as a cancelled dialog does, without a write.
  const std::optional<std::string> tag = tag_from_input(answer->toStdString());
  if (!tag) return;
  // The row is redrawn from the database only after a successful write; otherwise it keeps its
  // present bubbles.
  if (run_database_step(this, "dodanie tagu", [&] { db_.add_game_tag(game_->id(), *tag); }))
    refresh_tags();
}

void GameDetailsWindow::remove_tag(const std::string& tag) {
  if (!ask_yes_no(this, qt_text("Czy na pewno usunąć tag '" + tag + "'?"))) return;
  if (run_database_step(this, "usunięcie tagu", [&] { db_.remove_game_tag(game_->id(), tag); }))
    refresh_tags();
}

void GameDetailsWindow::build_notes(QWidget* page) {
  QWidget* frame = nullptr;
  QVBoxLayout* column = panel(page, "📝 Notatki", &frame);
  notes_ = new QPlainTextEdit(frame);
  notes_->setFixedHeight(NOTES_HEIGHT);
  notes_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  notes_->setFont(sized_font(notes_->font(), 12, false));
  StyleSheet sheet(QPlainTextEdit::staticMetaObject);
  sheet.set("background-color", COLORS["bg_secondary"])
      .set("color", COLORS["text"])
      .set_px("border-radius", 8)
      .set_border(1, COLORS["border"]);
  notes_->setStyleSheet(sheet.text());
  std::string note;
  run_database_step(this, "notatki", [&] { note = db_.get_game_note(game_->id()); });
  notes_->setPlainText(qt_text(note));
  column->addWidget(notes_);
  auto* buttons = new QHBoxLayout;
  auto* save = new ThemedButton(frame, "💾 Zapisz notatki",
                                {.fill = std::string(COLORS["success"]),
                                 .hover = std::string(COLORS["success_hover"]),
                                 .min_width = 150,
                                 .font_size = 12});
  connect(save, &QPushButton::clicked, this, &GameDetailsWindow::save_notes);
  auto* clear = new ThemedButton(frame, "🗑️ Wyczyść",
                                 {.fill = std::string(COLORS["danger"]),
                                  .hover = std::string(COLORS["danger_hover"]),
                                  .min_width = 110,
                                  .font_size = 12});
  connect(clear, &QPushButton::clicked, this, &GameDetailsWindow::clear_notes);
  buttons->addWidget(save);
  buttons->addWidget(clear);
  buttons->addStretch(1);
  column->addLayout(buttons);
}

void GameDetailsWindow::save_notes() {
  // Surrounding whitespace is not stored, though the box keeps showing it. An owned string is
  // built because the temporary from toStdString() ends with this statement. An empty box is saved
  // as an empty note.
  const std::string note(trim(notes_->toPlainText().toStdString()));
  if (run_database_step(this, "zapis notatek", [&] { db_.save_game_note(game_->id(), note); }))
    show_info(this, "✅ Notatki zapisane!");
}

// Empties only the edit box; the stored note stays as it is until save_notes runs.
void GameDetailsWindow::clear_notes() {
  if (ask_yes_no(this, "Czy na pewno wyczyścić wszystkie notatki?")) notes_->clear();
}

}  // namespace zorvex::ui
