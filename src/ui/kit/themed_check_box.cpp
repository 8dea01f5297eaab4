/*
 * Styles a check box once, at construction, with one rule for the text, one for the indicator and
 * one for its ticked state.
 */
#include "ui/kit/themed_check_box.h"

#include "ui/kit/style.h"
#include "ui/kit/theme.h"

namespace zorvex::ui {

ThemedCheckBox::ThemedCheckBox(QWidget* parent, const QString& text, bool checked, int font_size)
    : QCheckBox(text, parent) {
  load_theme();
  setChecked(checked);
  setFont(sized_font(font(), font_size, false));
  StyleSheet sheet(staticMetaObject);
  sheet.set("color", COLORS["text"]).set("spacing", "8px");
  sheet.rule("::indicator")
      .set("width", "16px")
      .set("height", "16px")
      .set_px("border-radius", 4)
      .set_border(2, COLORS["border"])
      .set("background-color", COLORS["bg_secondary"]);
  // A ticked box matches both indicator rules. This one is more specific, so its colours win,
  // while the size and radius still come from the rule above.
  sheet.rule("::indicator:checked")
      .set("background-color", COLORS["accent"])
      .set_border(2, COLORS["accent"]);
  setStyleSheet(sheet.text());
}

}  // namespace zorvex::ui
