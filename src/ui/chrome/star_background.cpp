/*
 * Animates a field of stars and repaints only what changed. Each timer tick calls animate_frame(),
 * which advances the field, compares every star's rounded form with the one in painted_ and
 * requests an update where they differ. paintEvent() then draws from painted_, not from the
 * field's exact positions. Both lists keep the same order, so one index means the same star in
 * each.
 */
#include "ui/chrome/star_background.h"

#include <QPaintEvent>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <random>

namespace zorvex::ui {
namespace {

// A steady clock does not jump when the system time is changed, so neither do the stars.
double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr double QUARTER = 4.0;

}  // namespace

StarBackground::StarBackground(QWidget* parent)
    : QWidget(parent), field_(std::random_device{}()) {
  // Qt no longer clears the background, so paintEvent() must fill the whole exposed region itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  painted_.reserve(field_.stars().size());
  for (const Star& star : field_.stars()) painted_.push_back(painted_form(star));

  frames_.setTimerType(Qt::PreciseTimer);
  frames_.setInterval(FRAME_INTERVAL_MS);
  connect(&frames_, &QTimer::timeout, this, [this] { animate_frame(now_seconds()); });
  frames_.start();
}

// Rounds the position to quarter pixels, so that smaller movements cause no repaint. With x = 100
// and dx = 1.3, 101.3 * 4 = 405.2 becomes 405, drawn at 101.25.
StarBackground::Painted StarBackground::painted_form(const Star& star) {
  const int quarter_x = static_cast<int>(std::lround((star.x + star.dx) * QUARTER));
  const int quarter_y = static_cast<int>(std::lround((star.y + star.dy) * QUARTER));
  const QRectF oval(quarter_x / QUARTER, quarter_y / QUARTER, star.size, star.size);
  // One pixel around the oval takes its antialiased edge.
  return {quarter_x, quarter_y, star.intensity, oval.toAlignedRect().adjusted(-1, -1, 1, 1)};
}

bool StarBackground::toggle() {
  enabled_ = !enabled_;
  return enabled_;
}

void StarBackground::destroy() {
  running_ = false;
  frames_.stop();
  hide();
  deleteLater();
}

void StarBackground::animate_frame(double t) {
  if (!running_) {
    frames_.stop();
    return;
  }
  // The timer keeps running slowly while paused; toggle() only flips the flag, and a later tick
  // picks up the change.
  if (!enabled_) {
    frames_.setInterval(PAUSED_POLL_MS);
    return;
  }
  frames_.setInterval(FRAME_INTERVAL_MS);
  field_.animate(t);
  const auto& stars = field_.stars();
  for (std::size_t i = 0; i < stars.size(); ++i) {
    Painted now = painted_form(stars[i]);
    Painted& before = painted_[i];
    if (now.quarter_x == before.quarter_x && now.quarter_y == before.quarter_y &&
        now.intensity == before.intensity)
      continue;
    // The old area is included so that the star is erased where it stood.
    update(before.area.united(now.area));
    before = now;
  }
}

void StarBackground::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QColor background(BACKGROUND);
  for (const QRect& area : event->region()) painter.fillRect(area, background);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const auto& stars = field_.stars();
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const Painted& form = painted_[i];
    if (!event->region().intersects(form.area)) continue;
    const StarRgb rgb = star_rgb(form.intensity);
    painter.setBrush(QColor(rgb.red, rgb.green, rgb.blue));
    painter.drawEllipse(
        QRectF(form.quarter_x / QUARTER, form.quarter_y / QUARTER, stars[i].size, stars[i].size));
  }
}

void StarBackground::resizeEvent(QResizeEvent* event) {
  field_.resize(width(), height());
  QWidget::resizeEvent(event);
}

}  // namespace zorvex::ui
