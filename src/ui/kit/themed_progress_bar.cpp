/*
 * Gives a progress bar its range, fixed size and colours, with one rule for the groove and one for
 * the filled chunk.
 */
#include "ui/kit/themed_progress_bar.h"

#include "ui/kit/style.h"
#include "ui/kit/theme.h"

namespace zorvex::ui {
namespace {

// Shared by both rules, so the filled part is given the same corners as the groove.
constexpr int CORNER_RADIUS = 10;

}  // namespace

ThemedProgressBar::ThemedProgressBar(QWidget* parent, int width, int height) : QProgressBar(parent) {
  setRange(0, 100);
  // A new QProgressBar stands at -1, below its minimum; this starts it at a real 0%.
  setValue(0);
  setTextVisible(false);
  setFixedSize(width, height);
  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", COLORS["bg_secondary"])
      .set("border", "none")
      .set_px("border-radius", CORNER_RADIUS)
      .rule("::chunk")
      .set("background-color", COLORS["accent"])
      .set_px("border-radius", CORNER_RADIUS);
  setStyleSheet(sheet.text());
}

}  // namespace zorvex::ui
