#pragma once

#include "ui/kit/themed_frame.h"

#include <functional>

namespace zorvex {

namespace ui {
class ThemedButton;
}

// The signed-in user in the sidebar: name, sign-out, the help hint and the statistics button.
class UserCard : public ui::ThemedFrame {
  Q_OBJECT

 public:
  UserCard(QWidget* parent, const QString& username, std::function<void()> on_logout,
           std::function<void()> on_show_stats);

  ui::ThemedButton* stats_button() const { return stats_button_; }

 private:
  ui::ThemedButton* stats_button_;
};

}  // namespace zorvex
