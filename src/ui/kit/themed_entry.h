#pragma once

#include "ui/kit/theme.h"

#include <QLineEdit>

#include <string>

namespace zorvex::ui {

struct EntryStyle {
  int width = 0;  // 0: the layout decides
  int height = 0;
  std::string fill = std::string(COLORS["bg_secondary"]);
  std::string text_color = std::string(COLORS["text"]);
  int border_width = 1;
  std::string border_color = std::string(COLORS["border"]);
  int corner_radius = 8;
  int font_size = 13;
  bool masked = false;  // every character shows as MASK_CHARACTER
};

// A one-line entry with a placeholder; passwords are masked.
class ThemedEntry : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr char16_t MASK_CHARACTER = u'●';

  ThemedEntry(QWidget* parent, const QString& placeholder, EntryStyle style = {});

  void set_entry_style(EntryStyle style);
  const EntryStyle& entry_style() const { return style_; }

 private:
  EntryStyle style_;
};

}  // namespace zorvex::ui
