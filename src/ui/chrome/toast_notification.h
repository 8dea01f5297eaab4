#pragma once

#include "ui/chrome/toast_type.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace zorvex::ui {

// One toast: a borderless, always-on-top notice at the parent's top right, below the toasts
// already open. It fades in, closes itself after its duration unless the pointer rests on it,
// and runs its click action once when clicked.
class ToastNotification : public QWidget {
  Q_OBJECT

 public:
  static constexpr int TOAST_WIDTH = 420;
  static constexpr int TOAST_HEIGHT = 80;  // with one line of message; each further one adds to it
  static constexpr int SPACING = 10;
  static constexpr int EDGE_MARGIN = 20;  // from the parent's right and top edges
  static constexpr int FADE_STEPS = 11;   // opacity 0.0, 0.1, ... 1.0
  static constexpr int FADE_STEP_MS = 20;

  // An empty title takes the type's title, no duration the type's display time. fade_step_ms
  // is for tests only.
  ToastNotification(QWidget* parent, const QString& message, const std::string& type = "info",
                    const QString& title = {}, std::function<void()> on_click = {},
                    std::optional<int> duration = std::nullopt, int fade_step_ms = FADE_STEP_MS);

  const QString& message() const { return message_; }
  const std::string& type() const { return type_; }
  const QString& title() const { return title_; }
  int duration() const { return duration_; }
  bool is_closing() const { return is_closing_; }
  double opacity() const { return fade_level_ / 10.0; }
  bool auto_close_pending() const { return auto_close_.isActive(); }
  bool is_destroyed() const { return is_destroyed_; }  // deletion is on its way

  // Fades out, then destroys the toast; does nothing when it is already closing.
  void _close();
  // Hides the toast and destroys it without a fade.
  void destroy_now();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void build_content(const ToastType& kind);
  void place(QWidget* parent);
  void fade_step();
  void apply_opacity();

  QString message_;
  std::string type_;
  QString title_;
  std::function<void()> on_click_;
  int duration_;
  bool is_closing_ = false;
  bool is_destroyed_ = false;
  bool hovered_ = false;
  int fade_level_ = 0;  // opacity in tenths
  QTimer fade_timer_;
  QTimer auto_close_;
};

}  // namespace zorvex::ui
