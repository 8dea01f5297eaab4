#pragma once

#include "ui/kit/theme.h"

#include <QFrame>

#include <string>

namespace zorvex::ui {

struct FrameStyle {
  std::string fill = "transparent";
  int corner_radius = 0;
  int border_width = 0;
  std::string border_color = std::string(COLORS["border"]);
};

// A rounded panel; its children are laid out by whatever layout the view gives it.
class ThemedFrame : public QFrame {
  Q_OBJECT

 public:
  explicit ThemedFrame(QWidget* parent, FrameStyle style = {});

  void set_frame_style(FrameStyle style);
  const FrameStyle& frame_style() const { return style_; }

 private:
  FrameStyle style_;
};

}  // namespace zorvex::ui
