/*
 * Lays out the radio card and keeps it in step with the radio manager. Clicks and slider moves go
 * straight to the manager, and the handlers then repaint the parts they affect. Changes from
 * elsewhere are picked up by refresh, which the constructor posts once and which then posts itself
 * again. is_playing_ remembers the last state shown, so the status line is rewritten only when
 * playback changes. show_playing and show_problem share that status line, and whichever runs last
 * is what the user sees.
 */
#include "media/radio_widget.h"

#include "core/dispatcher.h"
#include "media/radio_manager.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace zorvex {
namespace {

// Used in the constructor and both restyling methods, so the status text wraps at the same width
// in each state.
constexpr int STATUS_WRAP = 200;

using ui::color;

ui::ButtonStyle arrow_style() {
  return {.fill = color("bg_secondary"),
          .text_color = color("accent"),
          .hover = color("card_hover"),
          .width = 30,
          .height = 30,
          .font_size = 14,
          .bold = true};
}

// The server can send an empty icon, which would otherwise leave a blank label.
QString icon_of(const RadioStation& station) {
  return ui::qt_text(station.icon.empty() ? "📻" : station.icon);
}

}  // namespace

RadioWidget::RadioWidget(QWidget* parent, RadioManager& radio_manager)
    : ui::ThemedFrame(parent, {.fill = color("card"),
                               .corner_radius = 15,
                               .border_width = 1,
                               .border_color = color("accent")}),
      radio_(radio_manager) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);

  // An empty slug is read as no station being known yet, hence the "Loading..." text.
  const RadioStation station = radio_.get_current_station();
  auto* header = new QHBoxLayout();
  header->setSpacing(6);
  previous_ = new ui::ThemedButton(this, "◀", arrow_style());
  station_ = new ui::ElidedLabel(
      this, station.slug.empty() ? "Loading..." : ui::qt_text(station.name), 13, true,
      ui::COLORS["accent"]);
  next_ = new ui::ThemedButton(this, "▶", arrow_style());
  icon_ = new ui::ThemedLabel(this, icon_of(station), {.font_size = 20});
  header->addWidget(previous_);
  header->addWidget(station_, 1);
  header->addWidget(next_);
  header->addWidget(icon_);
  if (station.flags.need_consent()) {
    badge_ = new ui::ThemedLabel(this, "🔞", {.font_size = 14,
                                             .text_color = "white",
                                             .fill = color("danger"),
                                             .corner_radius = 15,
                                             .width = 30,
                                             .height = 30});
    badge_->setAlignment(Qt::AlignCenter);
    header->addWidget(badge_);
  }
  column->addLayout(header);

  auto* song_panel = new ui::ThemedFrame(this, {.fill = color("bg_secondary"), .corner_radius = 10});
  auto* song_row = new QHBoxLayout(song_panel);
  song_row->setContentsMargins(10, 8, 10, 8);
  note_ = new ui::ThemedLabel(song_panel, "🎵", {.font_size = 14});
  // One line: a long title ends in "…" with the whole of it in the tooltip.
  song_ = new ui::ElidedLabel(song_panel, ui::qt_text(radio_.get_current_song()), 10, false,
                              ui::COLORS["text"]);
  song_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  song_row->addWidget(note_, 0, Qt::AlignTop);
  song_row->addWidget(song_, 1);
  column->addWidget(song_panel);

  play_ = new ui::ThemedButton(this, "▶", {.fill = color("accent"),
                                          .text_color = "black",
                                          .width = 70,
                                          .height = 35,
                                          .font_size = 18,
                                          .bold = true});
  column->addWidget(play_, 0, Qt::AlignHCenter);

  auto* volume_row = new QHBoxLayout();
  volume_row->addStretch(1);
  volume_row->addWidget(new ui::ThemedLabel(this, "🔊", {.font_size = 10}));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setRange(0, 100);
  // Set before valueChanged is connected below, so showing the current volume does not write it
  // back to the manager.
  slider_->setValue(radio_.volume());
  slider_->setFixedWidth(90);
  slider_->setAccessibleName("Głośność");
  volume_row->addWidget(slider_);
  // As wide as the widest value, so the row keeps still while the slider moves.
  volume_ = new ui::ThemedLabel(this, "100%", {.font_size = 9});
  volume_->setFixedWidth(volume_->sizeHint().width());
  volume_->set_text(QString("%1%").arg(radio_.volume()));
  volume_row->addWidget(volume_);
  volume_row->addStretch(1);
  column->addLayout(volume_row);

  auto* status_row = new QHBoxLayout();
  status_row->setSpacing(4);
  status_row->addStretch(1);
  dot_ = new ui::ThemedLabel(this, "●", {.font_size = 7, .text_color = color("text_muted")});
  status_ = new ui::ThemedLabel(this, "Zatrzymane", {.font_size = 8,
                                                    .text_color = color("text_muted"),
                                                    .wrap_width = STATUS_WRAP});
  status_row->addWidget(dot_);
  status_row->addWidget(status_);
  status_row->addStretch(1);
  column->addLayout(status_row);

  connect(previous_, &QPushButton::clicked, this, [this] { step_station(-1); });
  connect(next_, &QPushButton::clicked, this, [this] { step_station(1); });
  connect(play_, &QPushButton::clicked, this, [this] { toggle_play(); });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) { on_volume(value); });

  // Starts the refresh chain; every later turn is posted by refresh itself.
  ui::post(guard_.guard(), [this] { refresh(); }, FIRST_REFRESH_MS);
}

void RadioWidget::step_station(int step) {
  const std::vector<std::string> slugs = radio_.get_stations_slugs();
  // Also keeps count from being zero in the modulo below.
  if (slugs.empty()) return;
  const std::string current = radio_.get_current_station().slug;
  const auto found = std::find(slugs.begin(), slugs.end(), current);
  const int count = static_cast<int>(slugs.size());
  // A current slug that is not in the list counts as the first station, so a step forward then
  // lands on the second.
  const int index = found == slugs.end() ? 0 : static_cast<int>(found - slugs.begin());
  // Adding count before the second modulo wraps backwards too, as % keeps the sign in C++. With 3
  // stations, stepping -1 from index 0 gives (-1 + 3) % 3 = 2, and +1 from index 2 gives 0.
  radio_.switch_station(slugs[static_cast<size_t>(((index + step) % count + count) % count)]);
  show_station();
  // A placeholder until refresh finds that the manager's song text differs from it.
  song_->set_full_text("Ładowanie...");
}

// Reads the station from the manager, so it has to run after switch_station.
void RadioWidget::show_station() {
  const RadioStation station = radio_.get_current_station();
  station_->set_full_text(ui::qt_text(station.name.empty() ? "Unknown" : station.name));
  icon_->set_text(icon_of(station) + (is_playing_ ? "🎵" : ""));
}

// Has three outcomes: a failure puts its message in the status line, a pending consent question
// leaves the card as it is, and otherwise the new state is shown.
void RadioWidget::toggle_play() {
  const auto [ok, message] = radio_.toggle();
  if (!ok) {
    show_problem(ui::qt_text(message));
    return;
  }
  // The call succeeded but is waiting for the listener's confirmation. The case is recognised only
  // by this word in the message, so the manager's wording must keep it.
  if (message.find("potwierdzenie") != std::string::npos) return;
  // Success covers both starting and stopping, so the state is asked for. Storing it also keeps
  // the next refresh from treating this click as a new change.
  is_playing_ = radio_.is_playing();
  show_playing(is_playing_);
  icon_->set_text(icon_of(radio_.get_current_station()) + (is_playing_ ? "🎵" : ""));
}

void RadioWidget::on_volume(int value) {
  // The manager takes a fraction here, though volume() is read as a percentage: 35 becomes 0.35.
  // Dividing by 100.0 matters, since integer division would give 0 for everything below 100.
  radio_.set_volume(value / 100.0);
  volume_->set_text(QString("%1%").arg(value));
}

void RadioWidget::show_playing(bool playing) {
  play_->setText(playing ? "⏸" : "▶");
  const std::string tint = color(playing ? "success" : "text_muted");
  status_->set_text(playing ? "Odtwarzanie" : "Zatrzymane");
  // Brings back the muted colour after show_problem has turned the line to the warning colour.
  status_->set_label_style({.font_size = 8, .text_color = color("text_muted"), .wrap_width = STATUS_WRAP});
  // Starts from the dot's present style so that only its colour changes.
  ui::LabelStyle dot = dot_->label_style();
  dot.text_color = tint;
  dot_->set_label_style(dot);
}

// Leaves the dot and play button alone. The message stays until the next show_playing or another
// problem.
void RadioWidget::show_problem(const QString& problem) {
  status_->set_text("⚠️ " + problem);
  status_->set_label_style({.font_size = 8, .text_color = color("warning"), .wrap_width = STATUS_WRAP});
}

void RadioWidget::refresh() {
  const bool playing = radio_.is_playing();
  // Repainting on every turn would wipe a problem message after at most one refresh interval.
  if (playing != is_playing_) {
    is_playing_ = playing;
    show_playing(playing);
  }
  // Comes after show_playing: when a stream stops because of a problem, the reason has to replace
  // the "Zatrzymane" just written.
  if (const auto problem = radio_.take_playback_problem()) show_problem(ui::qt_text(*problem));
  const QString song = ui::qt_text(radio_.get_current_song());
  if (song != song_->text()) {
    song_->set_full_text(song);
    note_->set_text("🎵✨");
    // The flash lasts 500 ms against 2000 ms between refreshes, so the plain note is due back
    // before the next turn.
    ui::post(guard_.guard(), [this] { note_->set_text("🎵"); }, NOTE_FLASH_MS);
  }
  // Each call schedules exactly one successor, so calling refresh from anywhere else would start a
  // second chain beside the first.
  ui::post(guard_.guard(), [this] { refresh(); }, REFRESH_MS);
}

}  // namespace zorvex
