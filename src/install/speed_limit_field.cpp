/*
 * Lets the user edit the download limit and reports the outcome below the field. The button and
 * Enter both lead to save(), which parses the text, hands the number to the callback given at
 * construction and, once that accepts it, rewrites the field. Each outcome ends in one coloured
 * message, and a refusal at either step leaves the typed text in place for correction.
 */
#include "install/speed_limit_field.h"

#include "install/speed_limit_setting.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex::ui {
namespace {

constexpr int MESSAGE_WRAP = 420;

void show_message(ThemedLabel& label, const QString& text, std::string_view colour_key) {
  // Only the colour changes: the style is copied from the label first, so its font size and wrap
  // width survive each message.
  LabelStyle style = label.label_style();
  style.text_color = std::string(COLORS[colour_key]);
  label.set_label_style(style);
  label.set_text(text);
}

}  // namespace

SpeedLimitField::SpeedLimitField(QWidget* parent, double current_mb,
                                 std::function<bool(double mb)> apply)
    : QWidget(parent), apply_(std::move(apply)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ThemedLabel(this, "Limit prędkości pobierania (MB/s, 0 - bez limitu)"));
  auto* row = new QHBoxLayout;
  entry_ = new ThemedEntry(this, "0", {.width = 120, .height = 35});
  entry_->setText(qt_text(speed_limit_text(current_mb)));
  row->addWidget(entry_);
  save_ = new ThemedButton(this, "Zapisz", {.text_color = "black", .height = 35});
  row->addWidget(save_);
  row->addStretch(1);
  column->addLayout(row);
  message_ = new ThemedLabel(
      this, "", {.font_size = 11, .text_color = std::string(COLORS["text_muted"]),
                 .wrap_width = MESSAGE_WRAP});
  column->addWidget(message_);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(entry_, &QLineEdit::returnPressed, this, [this] { save(); });
}

void SpeedLimitField::save() {
  const auto limit = parse_speed_limit(entry_->text().toStdString());
  if (!limit) {
    show_message(*message_, qt_text(SPEED_LIMIT_INVALID_TEXT), "danger");
    return;
  }
  if (!apply_(*limit)) {
    show_message(*message_, "❌ Nie można zapisać limitu prędkości", "danger");
    return;
  }
  // The accepted number replaces what was typed, so " 2.50 " becomes "2,5" and an empty field "0".
  // This comes before the message, which takes its number from the field.
  entry_->setText(qt_text(speed_limit_text(*limit)));
  show_message(*message_,
               *limit > 0 ? "✅ Zapisano: " + entry_->text() + " MB/s" : "✅ Zapisano: bez limitu",
               "success");
}

}  // namespace zorvex::ui
