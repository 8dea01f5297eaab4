#pragma once

#include "ui/chrome/star_field.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace zorvex::ui {

// A dark canvas of twinkling, slowly drifting stars, painted in one pass (no widget per star).
// Only the few pixels around stars whose look changed are repainted each frame.
class StarBackground : public QWidget {
  Q_OBJECT

 public:
  static constexpr int FRAME_INTERVAL_MS = 16;
  static constexpr int PAUSED_POLL_MS = 100;
  static constexpr const char* BACKGROUND = "#0a0a1a";

  explicit StarBackground(QWidget* parent);

  // Pauses or resumes the animation; answers true while it animates.
  bool toggle();
  // Stops the frames for good and destroys the widget.
  void destroy();

  bool running() const { return running_; }
  bool enabled() const { return enabled_; }
  const StarField& field() const { return field_; }

  // One turn of the animation loop at t seconds; the frame timer calls it with the current
  // time.
  void animate_frame(double t);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where and how a star was last painted; positions in quarter pixels.
  struct Painted {
    int quarter_x;
    int quarter_y;
    int intensity;
    QRect area;
  };
  static Painted painted_form(const Star& star);

  StarField field_;
  std::vector<Painted> painted_;
  QTimer frames_;
  bool running_ = true;
  bool enabled_ = true;
};

}  // namespace zorvex::ui
