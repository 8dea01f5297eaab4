#pragma once

#include "ui/games/rgba_image.h"

#include <QImage>

// Between Qt's pictures and the resampler's buffers. Both sides are plain memory, so these may
// run on a worker thread.
namespace zorvex::ui {

RgbaImage rgba_of(const QImage& picture);
QImage qimage_of(const RgbaImage& image);

}  // namespace zorvex::ui
