/*
 * Asks a probe for the server's state at intervals and shows the answer as a coloured line of
 * text. tick() starts a worker and schedules the next tick; the worker posts its result back,
 * where show_status() changes the label. The shared flags keep two checks from overlapping and end
 * the cycle after stop().
 */
#include "ui/account/server_status_strip.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>

#include <exception>

namespace zorvex::ui {
namespace {

struct StatusLook {
  const char* text;
  const char* color_key;
};

StatusLook look_of(bool online, const nlohmann::ordered_json& health) {
  if (!online) return {"🔴 Serwer offline (tryb offline dostępny)", "danger"};
  // is_object() comes first because value() throws on other JSON types. Only a boolean true counts
  // as ready; a missing key or the number 1 gives the yellow line.
  const bool discord_ready = health.is_object() && health.value("discord", nlohmann::ordered_json()) == true;
  if (!discord_ready) return {"🟡 Serwer działa, Discord ładuje się...", "warning"};
  return {"🟢 Serwer gotowy", "success"};
}

int milliseconds(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

}  // namespace

ServerStatusStrip::ServerStatusStrip(QWidget* parent, StatusProbe probe, StatusCheckTiming timing)
    : ThemedFrame(parent, {.fill = std::string(COLORS["bg_secondary"])}),
      probe_(std::move(probe)),
      timing_(timing),
      label_(new ThemedLabel(this, "Sprawdzanie serwera...", {.font_size = 12})) {
  setFixedHeight(HEIGHT);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  layout->addWidget(label_, 0, Qt::AlignCenter);
  ui::post(guard_.guard(), [this] { tick(); }, milliseconds(timing_.first_check));
}

ServerStatusStrip::~ServerStatusStrip() { stop(); }

void ServerStatusStrip::stop() { flags_->stopped = true; }

QString ServerStatusStrip::status_text() const { return label_->text(); }

void ServerStatusStrip::tick() {
  // Returning here also skips the post at the end, so no further tick follows.
  if (flags_->stopped || flags_->checking) return;
  flags_->checking = true;
  // The worker carries `this` only for the posted lambda; it works on its own copies of the probe
  // and the flags pointer.
  workers_.spawn([probe = probe_, flags = flags_, guard = guard_.guard(), this] {
    try {
      auto [online, health] = probe();
      if (!flags->stopped)
        ui::post(guard, [this, online, health = std::move(health)] {
          // Asked again because stop() may come between posting and running.
          if (!flags_->stopped) show_status(online, health);
        });
    } catch (const std::exception& e) {
      console::print("Błąd check_status: {}", e.what());
    }
    // Reached after a caught exception too, so a failed check does not block the next one.
    flags->checking = false;
  });
  // The interval runs from the start of a check: by default the ticks fall at about 0.5, 10.5 and
  // 20.5 seconds.
  ui::post(guard_.guard(), [this] { tick(); }, milliseconds(timing_.interval));
}

void ServerStatusStrip::show_status(bool online, const nlohmann::ordered_json& health) {
  const StatusLook look = look_of(online, health);
  label_->setText(QString::fromUtf8(look.text));
  LabelStyle style = label_->label_style();
  style.text_color = std::string(COLORS[look.color_key]);
  label_->set_label_style(std::move(style));
}

}  // namespace zorvex::ui
