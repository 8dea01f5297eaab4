#pragma once

#include "ui/kit/elided_label.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/view_guard.h"

#include <QString>

class QSlider;

namespace zorvex {

class RadioManager;

namespace ui {
class ElidedLabel;
class ThemedButton;
class ThemedLabel;
}  // namespace ui

// The sidebar's radio card: the station with its neighbours a click away, the song playing, the
// play button, the volume and the state. It only calls the radio manager and reads its state on
// a refresh cycle (ui::post), so a change made elsewhere (a consent accepted, a stream that gave
// up) shows within one turn of it.
class RadioWidget : public ui::ThemedFrame {
  Q_OBJECT

 public:
  static constexpr int FIRST_REFRESH_MS = 1000;
  static constexpr int REFRESH_MS = 2000;
  static constexpr int NOTE_FLASH_MS = 500;

  RadioWidget(QWidget* parent, RadioManager& radio_manager);

  // The card's parts, for whoever looks at it (tests, screen readers see the same widgets).
  ui::ThemedButton* previous_button() const { return previous_; }
  ui::ThemedButton* next_button() const { return next_; }
  ui::ThemedButton* play_button() const { return play_; }
  ui::ElidedLabel* station_label() const { return station_; }
  ui::ThemedLabel* icon_label() const { return icon_; }
  ui::ThemedLabel* adult_badge() const { return badge_; }
  ui::ThemedLabel* note_label() const { return note_; }
  ui::ElidedLabel* song_label() const { return song_; }
  QSlider* volume_slider() const { return slider_; }
  ui::ThemedLabel* volume_label() const { return volume_; }
  ui::ThemedLabel* status_label() const { return status_; }
  ui::ThemedLabel* status_dot() const { return dot_; }

 private:
  void step_station(int step);
  void show_station();
  void toggle_play();
  void on_volume(int value);
  void show_playing(bool playing);
  void refresh();
  void show_problem(const QString& problem);

  RadioManager& radio_;
  bool is_playing_ = false;
  ui::ViewGuard guard_;
  ui::ThemedButton* previous_ = nullptr;
  ui::ThemedButton* next_ = nullptr;
  ui::ThemedButton* play_ = nullptr;
  ui::ElidedLabel* station_ = nullptr;
  ui::ThemedLabel* icon_ = nullptr;
  ui::ThemedLabel* badge_ = nullptr;
  ui::ThemedLabel* note_ = nullptr;
  ui::ElidedLabel* song_ = nullptr;
  QSlider* slider_ = nullptr;
  ui::ThemedLabel* volume_ = nullptr;
  ui::ThemedLabel* dot_ = nullptr;
  ui::ThemedLabel* status_ = nullptr;
};

}  // namespace zorvex
