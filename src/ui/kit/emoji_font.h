#pragma once

#include <QFont>
#include <QString>

namespace zorvex::ui {

inline constexpr const char* COLOUR_EMOJI_FAMILY = "Noto Color Emoji";

// The font with the colour emoji family first when the text asks for a symbol's colour form
// (the symbol followed by U+FE0F, as in "⚙️" and "⌨️"), else in its place after the text family.
// Qt 6.4 takes each character from the first family that has it and ignores the request, and
// the text family draws those symbols in black and white. The colour font also holds digits,
// "#", "*" and a few signs (as keycap bases and text-style symbols): a text with any of those
// outside an emoji keeps the text family first, so that its figures keep their face.
QFont font_for_text(QFont font, const QString& text);

}  // namespace zorvex::ui
