/*
 * Builds the release notes dialog completely in its constructor: a header card, a card per change
 * or a single no-changes card, and a row of buttons, all inside one scrolling column. Helper
 * functions make the cards and read the JSON tolerantly, so an incomplete entry still gives a
 * window. The constructor ends by recording the version as read. After that the dialog only reacts
 * to its buttons, and show_update relies on the first_change_ pointer set while the cards were
 * made.
 */
#include "ui/chrome/what_new_widget.h"

#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvex::ui {
namespace {

using Json = nlohmann::ordered_json;

// A value of another type counts as missing: a number under "title" gives the fallback, where
// get<std::string>() would throw.
std::string text_or(const Json& object, const char* key, const char* fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

ThemedFrame* card(QWidget* parent, std::string fill, int radius) {
  auto* frame = new ThemedFrame(parent, {.fill = std::move(fill), .corner_radius = radius});
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(20, 15, 20, 15);
  return frame;
}

// The cast holds only for frames made by card(), which gives each one a QVBoxLayout.
void add(QWidget* frame, QWidget* widget, Qt::Alignment align = {}) {
  static_cast<QVBoxLayout*>(frame->layout())->addWidget(widget, 0, align);
}

}  // namespace

WhatNewWidget::WhatNewWidget(QWidget* parent, const std::string& version,
                             const WhatsNewEntry& changes_data, Options options)
    : QDialog(parent), options_(std::move(options)) {
  // The dialog deletes itself on closing, so it has to be created with new, and a bare pointer to
  // it must not be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(qt_text("Co nowego w Zorvex Launcher " + version));
  setFixedSize(WIDTH, HEIGHT);
  setModal(true);
  setStyleSheet(QString("QDialog { background: %1; }").arg(qt_text(COLORS["bg"])));
  if (parent) {
    // Offsets of the system's own placement, not the window's half sizes.
    const QRect frame = parent->geometry();
    // For a parent at (100, 50) measuring 1200 by 900, x is 100 + 600 - 325 = 375 and y is 50 +
    // 450 - 400 = 100.
    move(frame.x() + frame.width() / 2 - 325, frame.y() + frame.height() / 2 - 400);
  }

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  body_ = new ScrollColumn(this);
  body_->column()->setContentsMargins(20, 20, 20, 20);
  body_->column()->setSpacing(12);
  outer->addWidget(body_);
  QWidget* content = body_->content();

  ThemedFrame* header = card(content, color("accent"), 16);
  add(header, new ThemedLabel(header, "🎉 CO NOWEGO?", {.font_size = 28, .bold = true, .text_color = "black"}),
      Qt::AlignHCenter);
  // The header prefers the entry's own version and falls back to the running one, so it can differ
  // from the window title.
  add(header, new ThemedLabel(header, qt_text("Wersja " + text_or(changes_data, "version", version.c_str())),
                              {.font_size = 14, .text_color = "black"}),
      Qt::AlignHCenter);
  if (const auto date = whats_new_release_date(changes_data))
    add(header, new ThemedLabel(header, qt_text("📅 Data wydania: " + *date), {.font_size = 12, .text_color = "black"}),
        Qt::AlignHCenter);
  body_->column()->addWidget(header);

  const auto changes = changes_data.find("changes");
  // A missing key, a value that is not an array and an empty array all count as no changes; the
  // flag also decides below whether the show button exists.
  const bool has_changes = changes != changes_data.end() && changes->is_array() && !changes->empty();
  if (has_changes) {
    for (const Json& change : *changes) {
      // Skipped entries never set first_change_, so it can still be null after this loop;
      // show_update checks for that.
      if (!change.is_object()) continue;
      const ChangeStyle style = change_style(text_or(change, "type", "improved"));
      ThemedFrame* frame = card(content, color("card"), 12);
      add(frame, new ThemedLabel(frame, qt_text(std::string(style.icon) + " " + text_or(change, "title", "Zmiana")),
                                 {.font_size = 15, .bold = true, .text_color = color(style.color)}));
      const std::string description = text_or(change, "description", "");
      // Without a description the card holds its title alone, with no empty label taking up space.
      if (!description.empty())
        add(frame, new ThemedLabel(frame, qt_text(description),
                                   {.font_size = 12, .text_color = color("text_secondary"), .wrap_width = 550}));
      body_->column()->addWidget(frame);
      if (!first_change_) first_change_ = frame;
    }
  } else {
    ThemedFrame* frame = card(content, color("card"), 12);
    for (const char* line : {"✨ Brak widocznych zmian", "To tylko aktualizacja stabilizacyjna"})
      add(frame, new ThemedLabel(frame, line, {.font_size = 14, .text_color = color("text_secondary")}),
          Qt::AlignHCenter);
    body_->column()->addWidget(frame);
  }

  auto* buttons = new QWidget(content);
  // The three buttons' texts at 14 points would not fit side by side in the window's width.
  constexpr int BUTTON_FONT = 12;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 10, 0, 0);
  if (has_changes) {
    auto* show = new ThemedButton(buttons, "📋 Pokaż aktualizację",
                                  {.text_color = "black", .min_width = 200, .height = 45, .font_size = BUTTON_FONT, .bold = true});
    connect(show, &QPushButton::clicked, this, [this] { show_update(); });
    row->addWidget(show);
  }
  auto* start = new ThemedButton(buttons, "✅ Rozpocznij przygodę!",
                                 {.fill = color("success"), .text_color = "black", .min_width = 180, .height = 45,
                                  .font_size = BUTTON_FONT, .bold = true});
  connect(start, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(start);
  // The stretch pushes the website button to the right edge and keeps the others at the left.
  row->addStretch();
  auto* website = new ThemedButton(buttons, "🌐 Otwórz stronę aktualizacji",
                                   {.fill = color("bg_secondary"), .text_color = color("text"), .hover = color("card"),
                                    .min_width = 220, .height = 45, .font_size = BUTTON_FONT});
  connect(website, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so without a callback the button does nothing.
    if (options_.open_website) options_.open_website();
  });
  row->addWidget(website);
  body_->column()->addWidget(buttons);
  body_->column()->addStretch();

  // Recorded once the window is built, not when it closes, and under the running version rather
  // than the entry's.
  record_whats_new_read(options_.read_file, version);
}

// Scrolls up at once, then chains two single-shot timers: the accent fill comes after 100 ms and
// the style read just before it returns 2000 ms later, about 2.1 seconds after the click.
void WhatNewWidget::show_update() {
  body_->verticalScrollBar()->setValue(0);
  if (!first_change_) return;
  // The frame may be gone before a timer fires, as closing the dialog deletes it; the QPointer
  // then reads null and nothing is touched.
  QPointer<ThemedFrame> target = first_change_;
  QTimer::singleShot(HIGHLIGHT_DELAY_MS, this, [target] {
    if (!target) return;
    FrameStyle lit = target->frame_style();
    const FrameStyle usual = lit;
    lit.fill = color("accent2");
    target->set_frame_style(lit);
    QTimer::singleShot(HIGHLIGHT_MS, target, [target, usual] {
      if (target) target->set_frame_style(usual);
    });
  });
}

}  // namespace zorvex::ui
