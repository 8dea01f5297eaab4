#include "ui/kit/emoji_font.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace zorvex::ui {
namespace {

constexpr char32_t EMOJI_PRESENTATION = 0xFE0F;
constexpr char32_t ZERO_WIDTH_JOINER = 0x200D;
constexpr char32_t KEYCAP = 0x20E3;
constexpr char32_t FIRST_PICTOGRAPH_PLANE = 0x1F000;

const QRawFont& colour_font() {
  static const QRawFont font = [] {
    QFont wanted(COLOUR_EMOJI_FAMILY);
    wanted.setStyleStrategy(QFont::NoFontMerging);
    return QRawFont::fromFont(wanted);
  }();
  return font;
}

bool colour_font_installed() {
  return colour_font().isValid() && colour_font().familyName() == COLOUR_EMOJI_FAMILY;
}

// Whether the text asks for a colour emoji and nothing else in it would be drawn by the colour
// font with the font first.
bool wants_colour_first(const QString& text) {
  if (!text.contains(QChar(EMOJI_PRESENTATION)) || !colour_font_installed()) return false;
  const QList<uint> points = text.toUcs4();
  std::vector<bool> in_emoji(points.size(), false);
  for (qsizetype i = 0; i < points.size(); ++i) {
    const char32_t point = points[i];
    if (point == EMOJI_PRESENTATION || point == KEYCAP) {
      in_emoji[i] = true;
      if (i > 0) in_emoji[i - 1] = true;
    } else if (point == ZERO_WIDTH_JOINER) {
      in_emoji[i] = true;
      if (i + 1 < points.size()) in_emoji[i + 1] = true;
    } else if (point >= FIRST_PICTOGRAPH_PLANE) {
      in_emoji[i] = true;
    }
  }
  for (qsizetype i = 0; i < points.size(); ++i) {
    if (in_emoji[i] || QChar::isSpace(points[i])) continue;
    if (colour_font().supportsCharacter(points[i])) return false;
  }
  return true;
}

}  // namespace

QFont font_for_text(QFont font, const QString& text) {
  QStringList families = font.families();
  if (families.isEmpty()) families = {font.family()};
  const bool listed = families.removeAll(COLOUR_EMOJI_FAMILY) > 0;
  font.setWordSpacing(0);
  if (wants_colour_first(text)) {
    // The colour font first also draws the spaces, at an emoji's width: word spacing gives
    // them back the text family's width.
    font.setFamilies(families);
    const qreal text_space = QFontMetricsF(font).horizontalAdvance(QChar(' '));
    families.prepend(COLOUR_EMOJI_FAMILY);
    font.setFamilies(families);
    font.setWordSpacing(text_space - QFontMetricsF(font).horizontalAdvance(QChar(' ')));
    return font;
  }
  if (listed) families.insert(std::min<qsizetype>(1, families.size()), COLOUR_EMOJI_FAMILY);
  font.setFamilies(families);
  return font;
}

}  // namespace zorvex::ui
