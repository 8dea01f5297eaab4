/*
 * Draws a text into a pixmap once and shares it through QPixmapCache; the label shows the picture
 * and keeps the text itself as its accessible name.
 */
#include "ui/games/emoji_label.h"

#include "ui/kit/emoji_font.h"
#include "ui/kit/style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace zorvex::ui {
namespace {

QPixmap drawn_text(const QString& text, const QFont& font, const QColor& colour, qreal ratio) {
  // The key names everything that changes the picture. The pixel ratio is part of it because
  // screens of different density need different pixmaps.
  const QString key = "emoji|" + font.key() + "|" + colour.name(QColor::HexArgb) + "|" +
                      QString::number(ratio) + "|" + text;
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;

  const QFontMetrics metrics(font);
  // At least 1 by 1, since a painter cannot draw on a pixmap of zero size.
  const QSize size(std::max(metrics.horizontalAdvance(text), 1), std::max(metrics.height(), 1));
  // A 20 by 24 text at ratio 2 gets 40 by 48 real pixels, while the drawing below still works in
  // 20 by 24.
  picture = QPixmap(size * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
  painter.end();
  QPixmapCache::insert(key, picture);
  return picture;
}

}  // namespace

EmojiLabel::EmojiLabel(QWidget* parent, const QString& text, int font_size,
                       const std::string& colour)
    : QLabel(parent), font_size_(font_size), colour_(qt_color(colour)) {
  setAlignment(Qt::AlignCenter);
  setAttribute(Qt::WA_TranslucentBackground);
  set_shown_text(text);
}

void EmojiLabel::set_shown_text(const QString& text) {
  // The pixmap test lets the first call through whatever the text; later calls with the same text
  // stop here.
  if (!pixmap().isNull() && accessibleName() == text) return;
  setAccessibleName(text);
  setPixmap(drawn_text(text, font_for_text(sized_font(font(), font_size_, false), text), colour_,
                       devicePixelRatioF()));
}

}  // namespace zorvex::ui
