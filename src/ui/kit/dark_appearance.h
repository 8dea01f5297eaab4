#pragma once

#include <QStringList>

class QApplication;

namespace zorvex::ui {

// The sans family first, then the fonts that carry the emoji and symbols the interface shows
// (colour emoji, and arrows such as 🡻 that only the symbol font has).
extern const QStringList FONT_FAMILIES;

// Fusion style, a dark palette from COLORS with the blue accent as highlight, and the
// application font over FONT_FAMILIES. Widgets created afterwards inherit all three.
void apply_dark_appearance(QApplication& app);

}  // namespace zorvex::ui
