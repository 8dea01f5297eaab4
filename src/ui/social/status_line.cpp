/*
 * Shows a text in the label and posts a delayed clear, which a serial number ties to that text.
 */
#include "ui/social/status_line.h"

#include "core/dispatcher.h"

namespace zorvex::ui {

StatusLine::StatusLine(QWidget* parent)
    : ThemedLabel(parent, {},
                  {.font_size = 10, .text_color = std::string(COLORS["text_muted"]), .height = HEIGHT}) {
  setContentsMargins(12, 0, 12, 0);
}

void StatusLine::show_text(const QString& text) {
  setText(text);
  const std::uint64_t serial = ++serial_;
  post(guard_.guard(), [this, serial] {
    // After a second text serial_ is 2, so the first timer, holding 1, leaves it alone.
    if (serial == serial_) clear();
  }, CLEAR_DELAY_MS);
}

}  // namespace zorvex::ui
