/*
 * Builds the settings page as a scrolling column of cards and wires their controls to `settings_`
 * and to the callbacks in `actions_`. The background switch and the option boxes take the state
 * the controller answers, not the one the click gave them. The server's state arrives later: the
 * status card first draws the last known one, then `probe_server` asks on a worker and posts the
 * answer back for `show_server_state` to draw.
 */
#include "app/settings/settings_view.h"

#include "app/settings/settings_controller.h"
#include "client/shared_state.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "install/speed_limit_field.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_check_box.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/kit/themed_switch.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>
#include <exception>
#include <string_view>

namespace zorvex {
namespace {

// The two margins are the space around a card's frame; CARD_PADDING is the space inside it.
constexpr int CARD_MARGIN_Y = 8;
constexpr int CARD_MARGIN_X = 10;
constexpr int CARD_PADDING = 15;

// `text` is the label the user sees, `key` the name of the stored setting that the box flips.
struct OptionBox {
  std::string_view text;
  std::string_view key;
};
// The boxes appear in this order. The `http_notifications` key has to match the controller's own
// constant, which is what makes that box start and stop the poller as well.
constexpr std::array<OptionBox, 5> OPTION_BOXES = {{
    {"Auto aktualizacje", "auto_update"},
    {"Sync chmury", "cloud_sync"},
    {"Powiadomienia systemowe", "notifications"},
    {"Powiadomienia HTTP (polling)", "http_notifications"},
    {"Dźwięk powiadomień", "sound_notifications"},
}};

// `key` names an entry in `ui::COLORS`; it is not a colour value itself.
ui::LabelStyle colored(std::string_view key, int font_size = 13) {
  return {.font_size = font_size, .text_color = std::string(ui::COLORS[key])};
}

// A button that runs `action`, disabled when there is none.
ui::ThemedButton* action_button(QWidget* parent, const QString& text, ui::ButtonStyle style,
                                const std::function<void()>& action) {
  auto* button = new ui::ThemedButton(parent, text, std::move(style));
  button->setEnabled(static_cast<bool>(action));
  // The connection holds its own copy of `action`, so the caller's function need not outlive this
  // call.
  if (action) QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
  return button;
}

// Accepts several JSON types for the `discord` entry: true, a number other than 0 and a non-empty
// string count as ready. So {"discord": 1} gives true and {"discord": ""} gives false, as do a
// missing entry, null, an array or an object.
bool discord_ready_in(const nlohmann::ordered_json& health) {
  if (!health.is_object()) return false;
  const auto found = health.find("discord");
  if (found == health.end()) return false;
  if (found->is_boolean()) return found->get<bool>();
  if (found->is_number()) return found->get<double>() != 0;
  if (found->is_string()) return !found->get<std::string>().empty();
  return false;
}

}  // namespace

SettingsView::~SettingsView() = default;

void SettingsView::build(ui::ViewHost& host) {
  host.set_header_title("⚙️ USTAWIENIA");
  ui::ContentArea* content = host.content();
  auto* scroll = new ui::ScrollColumn(content);
  content->column()->addWidget(scroll, 1);
  QWidget* parent = scroll->content();
  QVBoxLayout* column = scroll->column();
  add_background_card(parent, column);
  add_updates_cards(parent, column);
  add_discord_card(parent, column);
  add_status_card(parent, column);
  add_user_card(parent, column);
  add_folders_card(parent, column);
  add_downloads_card(parent, column);
  add_options_card(parent, column);
  // Comes after the status card, because the probe gives up while `server_label_` is unset.
  probe_server();
}

// Appends a framed card to `column` and returns the layout inside the frame for the caller to
// fill. Callers may create their widgets with `parent`: Qt moves a widget to the frame when it is
// added to this layout.
QVBoxLayout* SettingsView::card(QWidget* parent, QVBoxLayout* column, const QString& heading) {
  auto* frame =
      new ui::ThemedFrame(parent, {.fill = std::string(ui::COLORS["card"]), .corner_radius = 16});
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(CARD_PADDING, CARD_PADDING, CARD_PADDING, CARD_PADDING);
  inner->addWidget(new ui::ThemedLabel(frame, heading, {.font_size = 18, .bold = true}));
  // A layout's margins lie inside it, so the gap between cards needs this second layout around the
  // frame.
  auto* outer = new QHBoxLayout();
  outer->setContentsMargins(CARD_MARGIN_X, CARD_MARGIN_Y, CARD_MARGIN_X, CARD_MARGIN_Y);
  outer->addWidget(frame);
  column->addLayout(outer);
  return inner;
}

void SettingsView::add_background_card(QWidget* parent, QVBoxLayout* column) {
  QVBoxLayout* inner = card(parent, column, "🌌 Tło");
  auto* toggle = new ui::ThemedSwitch(parent, "Animowane tło (gwiazdy/mgławice)",
                                      settings_.background_animation_shown());
  QObject::connect(toggle, &QAbstractButton::clicked, toggle, [this, toggle] {
    const QSignalBlocker quiet(toggle);
    // Qt has already flipped the switch when `clicked` arrives, so the controller's answer is
    // written over it. If the switch was off and the choice could not be stored with no live
    // background, the answer is false and the switch goes back to off. The blocker keeps this
    // correction from sending signals of its own.
    toggle->setChecked(settings_.toggle_background_animation());
  });
  inner->addWidget(toggle);
}

void SettingsView::add_updates_cards(QWidget* parent, QVBoxLayout* column) {
  const ui::ButtonStyle accent{.text_color = "black"};
  card(parent, column, "🔄 Aktualizacje gier")
      ->addWidget(action_button(parent, "Sprawdź aktualizacje wszystkich gier", accent,
                                actions_.manual_check_updates),
                  0, Qt::AlignLeft);

  QVBoxLayout* news = card(parent, column, "📢 Co nowego?");
  auto* row = new QHBoxLayout();
  // 200 pixels at least: the texts ask for a little more, and a fixed width would cut them.
  ui::ButtonStyle shown = accent;
  shown.min_width = 200;
  shown.height = 35;
  row->addWidget(action_button(parent, "📋 Pokaż najnowsze zmiany", shown,
                               actions_.check_and_show_whats_new));
  row->addWidget(action_button(parent, "🌐 Otwórz stronę aktualizacji",
                               {.fill = std::string(ui::COLORS["bg_secondary"]),
                                .hover = std::string(ui::COLORS["card"]),
                                .min_width = 200,
                                .height = 35},
                               actions_.open_whatsnew_website));
  // Takes up the spare width, so the two buttons stay together on the left.
  row->addStretch(1);
  news->addLayout(row);
}

void SettingsView::add_discord_card(QWidget* parent, QVBoxLayout* column) {
  QVBoxLayout* inner = card(parent, column, "🎮 Discord Rich Presence");
  // Asked once, while the card is built; a missing callback counts as disconnected.
  const bool connected = actions_.discord_connected && actions_.discord_connected();
  inner->addWidget(new ui::ThemedLabel(
      parent, connected ? "Status: ✅ Połączony" : "Status: ❌ Rozłączony",
      colored(connected ? "success" : "danger")));
  inner->addWidget(new ui::ThemedLabel(
      parent, "Pokazuje w Discordzie w co grasz i że używasz Zorvex Launchera!",
      colored("text_secondary", 12)));
}

void SettingsView::add_status_card(QWidget* parent, QVBoxLayout* column) {
  QVBoxLayout* inner = card(parent, column, "🌐 Status");
  // Both labels start empty. `show_server_state` fills them at the end of this method and again
  // when a probe answers.
  server_label_ = new ui::ThemedLabel(parent, QString());
  discord_ready_label_ = new ui::ThemedLabel(parent, QString());
  inner->addWidget(server_label_);
  inner->addWidget(discord_ready_label_);
  const std::size_t games = actions_.games_in_cache ? actions_.games_in_cache() : 0;
  inner->addWidget(new ui::ThemedLabel(parent, QString("Gry w cache: %1").arg(games)));
  show_server_state();
}

void SettingsView::show_server_state() {
  if (!server_label_ || !discord_ready_label_) return;
  // No answer has arrived yet, which is kept apart from an answer that says offline.
  if (!last_server_state_) {
    server_label_->setText("Serwer: 🔄 Sprawdzanie...");
  } else {
    server_label_->setText(last_server_state_->online ? "Serwer: 🟢 Online"
                                                      : "Serwer: 🔴 Offline");
  }
  // Unknown and not ready look the same here: the loading text shows before the first answer and
  // also when the answer says Discord is not ready.
  const bool ready = last_server_state_ && last_server_state_->discord_ready;
  discord_ready_label_->setText(ready ? "Discord: 🟢 Gotowy" : "Discord: 🟡 Ładowanie...");
}

void SettingsView::probe_server() {
  if (!actions_.check_server_online || !server_label_) return;
  // The worker gets its own copy of the check and writes only to its local `state`. The members
  // and labels are touched in the posted closure, since Qt widgets may be used only on the UI
  // thread.
  tasks_.spawn([this, check = actions_.check_server_online, guard = guard_.guard()] {
    ServerState state;
    try {
      const auto [online, health] = check();
      // The health data counts only when the server is online; otherwise `discord_ready` is false
      // without reading it.
      state = {.online = online, .discord_ready = online && discord_ready_in(health)};
    } catch (const std::exception& e) {
      console::print("⚠️ Błąd sprawdzania serwera: {}", e.what());
    }
    // Posted after a failed check too, with `state` as it was first built, so the label does not
    // stay on the checking text.
    ui::post(guard, [this, state] {
      last_server_state_ = state;
      show_server_state();
    });
  });
}

void SettingsView::add_user_card(QWidget* parent, QVBoxLayout* column) {
  const auto user = current_user();
  // With nobody signed in the page simply has no user card.
  if (!user) return;
  QVBoxLayout* inner = card(parent, column, "👤 Użytkownik");
  inner->addWidget(new ui::ThemedLabel(parent, "Nazwa: " + ui::qt_text(user->username)));
  // The id is a JSON value. A string is taken as it is, because `dump` would put quotes around it;
  // a number such as 42 is dumped as 42.
  const std::string id =
      user->user_id.is_string() ? user->user_id.get<std::string>() : user->user_id.dump();
  inner->addWidget(new ui::ThemedLabel(parent, "ID: " + ui::qt_text(id)));
}

void SettingsView::add_folders_card(QWidget* parent, QVBoxLayout* column) {
  card(parent, column, "📁 Foldery")
      ->addWidget(action_button(parent, "Otwórz folder gier", {}, actions_.open_games_folder), 0,
                  Qt::AlignLeft);
}

void SettingsView::add_downloads_card(QWidget* parent, QVBoxLayout* column) {
  card(parent, column, "⬇ Pobieranie")
      ->addWidget(new ui::SpeedLimitField(parent, settings_.download_speed_limit(),
                                          [this](double mb) {
                                            // The result tells the field whether the limit was
                                            // stored; on false the old limit stays in force.
                                            return settings_.set_download_speed_limit(mb);
                                          }));
}

void SettingsView::add_options_card(QWidget* parent, QVBoxLayout* column) {
  QVBoxLayout* inner = card(parent, column, "🔧 Opcje");
  auto* sounds =
      new ui::ThemedSwitch(parent, "🔊 Efekty dźwiękowe", settings_.sound_effects_shown());
  // `toggled` carries the new state, which is passed straight on. Nothing sets the switch back
  // from here, so no signal blocker is needed.
  QObject::connect(sounds, &QAbstractButton::toggled, sounds,
                   [this](bool on) { settings_._toggle_sound_settings(on); });
  inner->addWidget(sounds);
  inner->addWidget(new ui::ThemedLabel(parent, "Włącza/wyłącza dźwięki przycisków",
                                       colored("text_muted", 10)));
  auto* line = new ui::ThemedFrame(parent, {.fill = std::string(ui::COLORS["border"])});
  line->setFixedHeight(1);
  inner->addWidget(line);
  for (const OptionBox& option : OPTION_BOXES) {
    // An owned string, because both controller calls take a `std::string` and the click handler
    // keeps a copy after the loop has moved on.
    const std::string key(option.key);
    auto* box = new ui::ThemedCheckBox(parent, ui::qt_text(option.text),
                                       settings_.shown_setting(key));
    QObject::connect(box, &QAbstractButton::clicked, box, [this, box, key] {
      const QSignalBlocker quiet(box);
      // As with the background switch, the answer replaces what the click drew. A box that was
      // ticked but whose new value cannot be stored gets true back and stays ticked.
      box->setChecked(settings_.toggle_setting(key));
    });
    inner->addWidget(box);
  }
}

}  // namespace zorvex
