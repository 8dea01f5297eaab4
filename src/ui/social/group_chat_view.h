#pragma once

#include "social/group_chat_manager.h"
#include "ui/kit/view_guard.h"
#include "ui/social/group_members_window.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QVBoxLayout;

namespace zorvex {

class TaskGroup;

namespace ui {

class ChatHeader;
class ChatInput;
class MessageBubble;
class ScrollColumn;
class StatusLine;

// The conversation of one chat group: its messages with their senders' names, reloaded every
// few seconds, sending, the member count and the member list, where administrators remove
// members and the owner deletes the group. Requests run on workers of `tasks`; their answers
// reach the page only while it exists.
class GroupChatView : public QWidget {
  Q_OBJECT

 public:
  using Json = nlohmann::ordered_json;

  static constexpr int POLLING_INTERVAL_MS = 3000;
  static constexpr int STATUS_CLEAR_DELAY_MS = 2000;
  static constexpr int SCROLL_DELAY_MS = 50;
  static constexpr int REFRESH_AFTER_SEND_MS = 500;
  static constexpr int SEND_BUTTON_RESET_DELAY_MS = 300;
  static constexpr int EMOJI_COLUMNS = 6;
  static constexpr std::array<std::string_view, 14> EMOJI_LIST = {
      "😀", "😂", "❤️", "👍", "🎮", "🔥", "😢", "😡", "🎉", "✨", "💀", "👀", "🙏", "😎"};

  // `group_manager` and `tasks` outlive the page; `on_back_callback` shows the friends page.
  GroupChatView(QWidget* parent, std::string group_id, std::string group_name,
                GroupChatManager& group_manager, TaskGroup& tasks,
                std::function<void()> on_back_callback);
  ~GroupChatView() override;

  // Adds the messages not shown yet; with `replace`, shows the answer afresh instead. A reload
  // asked for while one runs is dropped, a replacing one waits for its turn.
  void load_messages(bool replace = false);
  void manual_refresh();
  void refresh_chat_only();
  void send_message();
  void show_members();
  void show_emoji_picker();
  void update_status(const QString& text);
  void scroll_to_bottom();
  void destroy();

  const std::string& group_id() const { return group_id_; }
  bool polling_active() const { return polling_active_; }
  std::vector<MessageBubble*> bubbles() const;
  ChatHeader* header() const { return header_; }
  ChatInput* input() const { return input_; }
  StatusLine* status_label() const { return status_; }
  GroupMembersWindow* members_window() const { return members_window_; }

 private:
  void build_layout();
  void poll();
  void show_messages(std::vector<Json> records, bool replace);
  void update_member_count();
  void on_sent(bool ok, const QString& text);
  void remove_member(const std::string& username);
  void delete_group();
  void go_back();
  void remove_bubbles();

  std::string group_id_;
  std::string group_name_;
  GroupChatManager& group_manager_;
  TaskGroup& tasks_;
  std::function<void()> on_back_callback_;

  std::set<std::string> known_ids_;
  std::size_t last_message_count_ = 0;
  std::string last_newest_id_;
  bool loading_ = false;
  bool replace_pending_ = false;
  bool polling_active_ = true;
  bool refresh_after_send_ = false;

  ChatHeader* header_ = nullptr;
  ScrollColumn* area_ = nullptr;
  ChatInput* input_ = nullptr;
  StatusLine* status_ = nullptr;
  QPointer<GroupMembersWindow> members_window_;
  ViewGuard guard_;
};

}  // namespace ui
}  // namespace zorvex
