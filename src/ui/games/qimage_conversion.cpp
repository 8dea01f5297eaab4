/*
 * Copies pictures between QImage and RgbaImage, going through RGBA8888 because its bytes lie in
 * the order RgbaImage stores them.
 */
#include "ui/games/qimage_conversion.h"

#include <cstring>

namespace zorvex::ui {

RgbaImage rgba_of(const QImage& picture) {
  // Also undoes premultiplied alpha, which RgbaImage does not hold.
  const QImage straight = picture.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage image(straight.width(), straight.height());
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * RgbaImage::CHANNELS;
  // Row by row: a QImage may have its own stride, while RgbaImage packs its rows.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(image.pixels.data() + y * row_bytes, straight.constScanLine(y), row_bytes);
  return image;
}

QImage qimage_of(const RgbaImage& image) {
  QImage picture(image.width, image.height, QImage::Format_RGBA8888);
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * RgbaImage::CHANNELS;
  for (int y = 0; y < image.height; ++y)
    std::memcpy(picture.scanLine(y), image.pixels.data() + y * row_bytes, row_bytes);
  return picture;
}

}  // namespace zorvex::ui
