#pragma once

#include "ui/games/rgba_image.h"

namespace zorvex::ui {

// Scales a picture to exactly width × height (the aspect ratio is not kept) with a separable
// Lanczos filter of three lobes, weighting colour by alpha as ImageMagick's resize does, so the
// result matches `convert -filter Lanczos -resize {width}x{height}!` to within rounding.
// An empty source or target size gives an empty picture.
RgbaImage lanczos_resize(const RgbaImage& source, int width, int height);

}  // namespace zorvex::ui
