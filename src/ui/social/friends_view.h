#pragma once

#include "core/clock.h"
#include "core/debouncer.h"
#include "ui/kit/view_guard.h"
#include "ui/social/load_gate.h"

#include <nlohmann/json.hpp>

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTabWidget;
class QVBoxLayout;

namespace zorvex {

class GroupChatManager;
class SocialManager;
class TaskGroup;

namespace ui {
class ScrollColumn;
class ThemedButton;
class ThemedEntry;
class ThemedLabel;
}  // namespace ui

// The social page: friends with search, friend invitations, groups with their invitations, and
// the form that invites a new friend, on four tabs. Every request runs on a worker of the given
// task group and its answer reaches the view only while the view exists. Each list has its own
// loading flag, so one list's load never drops another's. The selected tab is reloaded every
// POLL_INTERVAL. The view starts the social client's background loop and stops it when it goes.
class FriendsView : public QWidget {
  Q_OBJECT

 public:
  using Json = nlohmann::ordered_json;

  static constexpr int POLL_INTERVAL = 5000;  // ms
  static constexpr std::chrono::seconds CACHE_TTL{30};
  static constexpr std::size_t MAX_VISIBLE_FRIENDS = 50;
  static constexpr int DEBOUNCE_DELAY = 300;  // ms
  static constexpr std::size_t CARDS_PER_BATCH = 10;
  static constexpr int BATCH_INTERVAL = 50;       // ms
  static constexpr int STATUS_CLEAR_DELAY = 3000;  // ms
  static constexpr int REFRESH_STAGGER = 100;      // ms between the loads of refresh-all
  static const QStringList TAB_NAMES;

  struct Services {
    SocialManager& social;
    GroupChatManager& group_manager;
    // Runs the requests; it outlives the view, so leaving the page never waits for the server.
    TaskGroup& tasks;
    // The signed-in user's name; nothing when nobody is signed in.
    std::function<std::optional<std::string>()> username;
    Clock* clock = &real_clock();  // the age of the view's friend list
  };
  struct Callbacks {
    std::function<void(const std::string& friend_name)> on_chat_open;
    // Unset: the open button only says which group it would open.
    std::function<void(const std::string& group_id, const std::string& group_name)>
        open_group_chat;
  };

  FriendsView(QWidget* parent, Services services, Callbacks callbacks);
  ~FriendsView() override;

  GroupChatManager& group_manager;

  void load_friends(bool force_refresh = false);
  void load_pending(bool force_refresh = false);
  void load_groups(bool force_refresh = false);
  void load_group_invites(bool force_refresh = false);
  void send_request();
  void respond(const std::string& from_user, bool accept);
  void remove_friend(const std::string& friend_name);
  void show_invite_dialog(const std::string& group_id, const std::string& group_name);
  // The "🔄" button and Ctrl+R.
  void refresh_all();

  QTabWidget* tabs() const { return tabs_; }
  ui::ThemedLabel* counter() const { return counter_; }
  ui::ThemedLabel* status_line() const { return status_; }
  ui::ThemedEntry* search_box() const { return search_box_; }
  ui::ThemedEntry* add_name_box() const { return add_name_box_; }
  ui::ThemedLabel* add_error_line() const { return add_error_; }
  ui::ThemedEntry* group_name_box() const { return group_name_box_; }
  ui::ScrollColumn* friends_list() const { return friends_list_; }
  ui::ScrollColumn* pending_list() const { return pending_list_; }
  QWidget* groups_area() const { return groups_box_; }
  QWidget* group_invites_area() const { return group_invites_box_; }
  const std::vector<Json>& shown_friends() const { return shown_friends_; }
  bool loading(std::string_view list) const;

 private:
  struct GroupEntry {
    Json group;
    bool admin = false;
  };
  template <typename Result>
  struct Outcome {
    std::optional<Result> value;
    std::string error;
  };

  template <typename Work, typename Done>
  void run(Work work, Done done);

  QWidget* build_header();
  QWidget* build_add_tab();
  QWidget* build_groups_tab();
  void set_status(const QString& text, bool error = false);
  void schedule_poll();
  void poll();
  void on_search_typed();
  void redraw_friends();
  void build_friend_batch(std::uint64_t generation, std::size_t start);
  void update_counter();
  void redraw_pending(const std::vector<Json>& invites);
  void redraw_groups(const std::vector<GroupEntry>& groups);
  void redraw_group_invites(const std::vector<Json>& invites);
  void show_groups_signed_out();
  void create_group();
  void open_group(const std::string& id, const std::string& name);
  void accept_group_invite(const std::string& id, const std::string& name);
  void reject_group_invite(const std::string& id);
  void leave_group(const std::string& id, const std::string& name);
  std::optional<std::string> me() const;

  Services services_;
  Callbacks callbacks_;

  std::vector<Json> friends_cache_;
  std::optional<std::chrono::steady_clock::time_point> friends_fetched_;
  std::vector<Json> pending_cache_;
  std::vector<GroupEntry> groups_cache_;
  std::vector<Json> group_invites_cache_;
  social_views::LoadGate friends_gate_;
  social_views::LoadGate pending_gate_;
  social_views::LoadGate groups_gate_;
  social_views::LoadGate group_invites_gate_;
  QString search_query_;
  std::vector<Json> shown_friends_;
  std::uint64_t friend_batches_ = 0;  // counts redraws, so a stale batch knows to stop
  bool status_is_error_ = false;

  QTabWidget* tabs_ = nullptr;
  ui::ThemedLabel* counter_ = nullptr;
  ui::ThemedLabel* status_ = nullptr;
  ui::ThemedEntry* search_box_ = nullptr;
  ui::ThemedEntry* add_name_box_ = nullptr;
  ui::ThemedLabel* add_error_ = nullptr;
  ui::ThemedEntry* group_name_box_ = nullptr;
  ui::ScrollColumn* friends_list_ = nullptr;
  ui::ScrollColumn* pending_list_ = nullptr;
  QWidget* groups_box_ = nullptr;
  QVBoxLayout* groups_column_ = nullptr;
  QWidget* group_invites_box_ = nullptr;
  QVBoxLayout* group_invites_column_ = nullptr;

  Debouncer search_debouncer_{DEBOUNCE_DELAY};
  ui::ViewGuard guard_;
};

}  // namespace zorvex
