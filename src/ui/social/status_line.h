#pragma once

#include "ui/kit/themed_label.h"
#include "ui/kit/view_guard.h"

#include <cstdint>

namespace zorvex::ui {

// The line under a conversation: a text shows for a while and then goes, unless a later text
// has taken its place.
class StatusLine : public ThemedLabel {
  Q_OBJECT

 public:
  static constexpr int CLEAR_DELAY_MS = 2000;  // STATUS_CLEAR_DELAY
  static constexpr int HEIGHT = 20;

  explicit StatusLine(QWidget* parent);

  void show_text(const QString& text);

 private:
  std::uint64_t serial_ = 0;
  ViewGuard guard_;
};

}  // namespace zorvex::ui
