/*
 * Builds the whole dialog in its constructor: a panel with a heading, a two-column grid filled
 * from ROWS and a close button. The widgets get Qt parents, so they are freed with the dialog.
 */
#include "app/shortcuts/shortcuts_help_window.h"

#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr int PANEL_MARGIN = 20;
// Margin and padding both come off the fixed width: 400 - 2 * 20 - 2 * 15 leaves 330 pixels for
// the content.
constexpr int PANEL_PADDING = 15;
constexpr int ROW_SIZE = 13;

}  // namespace

ShortcutsHelpWindow::ShortcutsHelpWindow(QWidget* main_window) : QDialog(main_window) {
  setWindowTitle(TITLE);
  setFixedSize(WIDTH, HEIGHT);
  setWindowModality(Qt::WindowModal);
  // Closing deletes the dialog, so it must be created with new, and a plain pointer kept to it
  // dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ui::theme_color("bg"));
  setPalette(palette);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN);
  auto* panel = new ui::ThemedFrame(this, {.fill = std::string(ui::COLORS["bg_secondary"]),
                                           .corner_radius = 12});
  outer->addWidget(panel);

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(PANEL_PADDING, PANEL_PADDING, PANEL_PADDING, PANEL_PADDING);
  column->addWidget(new ui::ThemedLabel(panel, "⌨️ Skróty klawiszowe", {.font_size = 20, .bold = true}),
                    0, Qt::AlignHCenter);

  auto* rows = new QGridLayout;
  rows->setVerticalSpacing(4);
  rows->setHorizontalSpacing(12);
  // A new entry in ROWS appears here without further changes, but the window's fixed height does
  // not grow with it.
  for (int i = 0; i < static_cast<int>(ROWS.size()); ++i) {
    rows->addWidget(new ui::ThemedLabel(panel, ui::qt_text(ROWS[i].keys),
                                        {.font_size = ROW_SIZE,
                                         .bold = true,
                                         .fill = std::string(ui::COLORS["card"]),
                                         .corner_radius = 4,
                                         .padding_x = 6,
                                         .padding_y = 1}),
                    i, 0);
    rows->addWidget(new ui::ThemedLabel(panel, ui::qt_text(ROWS[i].description),
                                        {.font_size = ROW_SIZE}),
                    i, 1);
  }
  // Only the description column stretches, so the key labels' column stays as narrow as its widest
  // entry.
  rows->setColumnStretch(1, 1);
  column->addLayout(rows);
  // The stretch takes the spare height and keeps the button at the bottom.
  column->addStretch(1);

  auto* close = new ui::ThemedButton(panel, "Zamknij", {.text_color = "black"});
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  column->addWidget(close, 0, Qt::AlignHCenter);
}

}  // namespace zorvex
