#pragma once

#include "core/task_group.h"
#include "ui/kit/view_guard.h"
#include "ui/shell/view_builder.h"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace zorvex {

class SettingsController;

// "⚙️ USTAWIENIA": the cards of the background, game updates, what's new, the Discord presence,
// the server status, the signed-in user, the folders and the options with their switches and
// check boxes. The status card shows the last known answer at once and asks the server on a
// worker.
class SettingsView : public ui::ViewBuilder {
 public:
  struct Actions {
    std::function<void()> manual_check_updates;
    // The what's-new window and its web page; their buttons are disabled while unset.
    std::function<void()> check_and_show_whats_new;
    std::function<void()> open_whatsnew_website;
    // Whether the Discord presence is connected; unset: it is not.
    std::function<bool()> discord_connected;
    // (online, health data); blocking, run on a worker.
    std::function<std::pair<bool, nlohmann::ordered_json>()> check_server_online;
    std::function<std::size_t()> games_in_cache;
    std::function<void()> open_games_folder;
  };
  struct ServerState {
    bool online = false;
    bool discord_ready = false;
  };

  SettingsView(SettingsController& settings, Actions actions)
      : settings_(settings), actions_(std::move(actions)) {}
  ~SettingsView() override;

  void build(ui::ViewHost& host) override;
  // Ctrl+R asks the server again.
  void refresh() override { probe_server(); }

 private:
  QVBoxLayout* card(QWidget* parent, QVBoxLayout* column, const QString& heading);
  void add_background_card(QWidget* parent, QVBoxLayout* column);
  void add_updates_cards(QWidget* parent, QVBoxLayout* column);
  void add_discord_card(QWidget* parent, QVBoxLayout* column);
  void add_status_card(QWidget* parent, QVBoxLayout* column);
  void add_user_card(QWidget* parent, QVBoxLayout* column);
  void add_folders_card(QWidget* parent, QVBoxLayout* column);
  void add_downloads_card(QWidget* parent, QVBoxLayout* column);
  void add_options_card(QWidget* parent, QVBoxLayout* column);
  void show_server_state();
  void probe_server();

  SettingsController& settings_;
  Actions actions_;
  std::optional<ServerState> last_server_state_;
  QPointer<QLabel> server_label_;
  QPointer<QLabel> discord_ready_label_;
  ui::ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
