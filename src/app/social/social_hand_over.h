#pragma once

#include "core/task_group.h"
#include "ui/shell/view_builder.h"

#include <functional>
#include <memory>
#include <string>

namespace zorvex {

namespace ui {
class ViewHost;
}  // namespace ui

class FriendsPage;
class GroupChatManager;
class Navigator;

// The way between the friends page and the conversations: a direct chat opened from a friend
// card or a notification, a group chat from a group card, and back to a freshly built friends
// page. The conversations are made by the factories the window is given (without one, that
// kind of chat does not open) and run their requests on the hand-over's workers, which outlive
// every page, so leaving a conversation never waits for the server.
class SocialHandOver {
 public:
  using Back = std::function<void()>;
  using MakeChat = std::function<std::unique_ptr<ui::ViewBuilder>(
      const std::string& friend_name, TaskGroup& tasks, Back back)>;
  using MakeGroupChat = std::function<std::unique_ptr<ui::ViewBuilder>(
      const std::string& group_id, const std::string& group_name, GroupChatManager& group_manager,
      TaskGroup& tasks, Back back)>;

  struct Options {
    ui::ViewHost& host;
    Navigator& navigator;
    MakeChat make_chat;
    MakeGroupChat make_group_chat;
  };

  explicit SocialHandOver(Options options) : options_(std::move(options)) {}

  // The friends page, registered under "friends"; set before anything is opened.
  void set_friends_page(FriendsPage* page) { friends_page_ = page; }

  void show_friends();
  void open_chat_with_friend(const std::string& friend_name);
  void open_group_chat(const std::string& group_id, const std::string& group_name);
  void show_friends_after_chat() { show_friends(); }

 private:
  Options options_;
  FriendsPage* friends_page_ = nullptr;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
