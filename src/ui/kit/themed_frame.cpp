/*
 * Keeps a panel's FrameStyle and rebuilds the whole style sheet from it whenever one is set, so no
 * property of the former sheet lingers.
 */
#include "ui/kit/themed_frame.h"

#include "ui/kit/style.h"

namespace zorvex::ui {

ThemedFrame::ThemedFrame(QWidget* parent, FrameStyle style) : QFrame(parent) {
  set_frame_style(std::move(style));
}

void ThemedFrame::set_frame_style(FrameStyle style) {
  style_ = std::move(style);
  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", style_.fill)
      .set_px("border-radius", style_.corner_radius)
      .set_border(style_.border_width, style_.border_color);
  setStyleSheet(sheet.text());
}

}  // namespace zorvex::ui
