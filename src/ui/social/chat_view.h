#pragma once

#include "social/social_manager.h"
#include "ui/kit/view_guard.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
class ThemedButton;
class ThemedLabel;
class StatusLine;

// The conversation with one friend: the newest page of messages, older pages on demand (the
// load-more button, or the wheel turned up near the top), a check for a newer message every
// few seconds, sending with the message shown at once, emoji, quick replies and a clear of what
// this page shows. Requests run on workers of `tasks`; their answers reach the page only while
// it exists, so a page that has gone polls no more.
class ChatView : public QWidget {
  Q_OBJECT

 public:
  using Json = nlohmann::ordered_json;

  static constexpr std::size_t MESSAGES_PER_PAGE = 50;
  static constexpr int STATUS_CLEAR_DELAY_MS = 2000;
  static constexpr int NEW_MESSAGE_HIGHLIGHT_DELAY_MS = 300;
  static constexpr int SEND_BUTTON_RESET_DELAY_MS = 300;
  static constexpr int SCROLL_DELAY_MS = 50;
  static constexpr int POLL_INTERVAL_MS = 3000;
  static constexpr int POLL_FAILURE_PAUSE_MS = 5000;
  static constexpr int RELOAD_AFTER_SEND_MS = 500;
  static constexpr int SCROLL_RESTORE_DELAY_MS = 100;
  static constexpr int EMOJI_COLUMNS = 6;
  static constexpr std::array<std::string_view, 24> EMOJI_LIST = {
      "😀", "😂", "❤️", "👍", "🎮", "🔥", "😢", "😡", "🎉", "✨", "💀", "👀",
      "🙏", "😎", "🥺", "🤣", "🥰", "😍", "😱", "😭", "😤", "🤔", "😴", "👋"};
  static constexpr std::array<std::string_view, 7> QUICK_REPLIES = {
      "👍", "👎", "😂", "❤️", "OK", "Zaraz wracam", "Gram w grę"};

  // `social` and `tasks` outlive the page; `on_back_callback` shows the friends page again.
  ChatView(QWidget* parent, SocialManager& social, TaskGroup& tasks, std::string friend_name,
           std::function<void()> on_back_callback);
  ~ChatView() override;

  // The newest page (or, with append, the next older one); nothing while a page loads.
  void load_messages(bool append = false);
  void load_more_messages();
  // Adds the messages of the newest page that are not shown yet, highlighted.
  void load_new_messages();
  void manual_refresh();
  void send_message();
  void show_emoji_picker();
  void show_quick_replies();
  void clear_chat_dialog();
  void scroll_to_bottom();
  void update_status(const QString& text);
  void update_online_status(bool is_online);
  // Stops the polling and removes the page.
  void destroy();

  const std::string& friend_name() const { return friend_name_; }
  bool polling_active() const { return polling_active_; }
  std::vector<MessageBubble*> bubbles() const;
  ThemedButton* load_more_button() const { return load_more_; }
  ThemedLabel* placeholder() const { return placeholder_; }
  StatusLine* status_label() const { return status_; }
  ChatHeader* header() const { return header_; }
  ChatInput* input() const { return input_; }
  ScrollColumn* message_area() const { return area_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct LocalSend {
    QPointer<MessageBubble> bubble;
    std::string text;
  };

  void build_layout();
  void poll();
  void on_poll_answer(const ChatHistory& newest);
  void show_page(ChatHistory page, bool append, std::optional<int> keep_from_bottom);
  void show_new_messages(const std::vector<Json>& records);
  void on_sent(bool ok, const std::string& message, QPointer<MessageBubble> bubble,
               const QString& text);
  void reload_after_send();

  // A bubble for the record unless its id is shown already; null then.
  MessageBubble* add_bubble(const Json& record, int index, bool highlighted);
  MessageBubble* add_local_bubble(const QString& text);
  void highlight_briefly(MessageBubble* bubble);
  // Adopts the server's record of a message this page has shown since it was sent.
  bool adopt_local_send(const Json& record);
  void remove_bubbles();
  // Shown, or hidden by a clear of this page.
  bool seen(const Json& record) const;
  bool hidden(const Json& record) const;
  bool own(const Json& record) const;
  void show_placeholder(const QString& text, const std::string& color);
  void show_empty_conversation();
  void hide_notices();
  void update_load_more();

  SocialManager& social_;
  TaskGroup& tasks_;
  std::string friend_name_;
  std::function<void()> on_back_callback_;

  std::vector<Json> messages_;  // loaded, oldest first
  std::int64_t total_ = 0;
  std::set<std::string> known_ids_;
  bool more_available_ = true;
  bool loading_ = false;
  bool loading_new_ = false;
  bool polling_active_ = true;
  bool loaded_once_ = false;
  // What "Wyczyść czat" hid: the ids shown then, and the newest message shown then, up to which
  // nothing older comes back.
  std::set<std::string> cleared_ids_;
  std::optional<Json> cleared_up_to_;
  std::vector<LocalSend> local_sends_;

  ChatHeader* header_ = nullptr;
  ScrollColumn* area_ = nullptr;
  ThemedButton* load_more_ = nullptr;
  ThemedLabel* placeholder_ = nullptr;
  QWidget* empty_notice_ = nullptr;
  QWidget* bubble_box_ = nullptr;
  QVBoxLayout* bubble_column_ = nullptr;
  ChatInput* input_ = nullptr;
  StatusLine* status_ = nullptr;
  ViewGuard guard_;
};

}  // namespace ui
}  // namespace zorvex
