#pragma once

#include "ui/shell/view_builder.h"

#include <functional>
#include <string>

namespace zorvex {

class GroupChatManager;
class SocialManager;
class TaskGroup;

// The direct conversation with a friend as a page of the content area.
class ChatPage : public ui::ViewBuilder {
 public:
  ChatPage(SocialManager& social, TaskGroup& tasks, std::string friend_name,
           std::function<void()> back)
      : social_(social), tasks_(tasks), friend_name_(std::move(friend_name)),
        back_(std::move(back)) {}

  void build(ui::ViewHost& host) override;

 private:
  SocialManager& social_;
  TaskGroup& tasks_;
  std::string friend_name_;
  std::function<void()> back_;
};

// A group's conversation as a page of the content area.
class GroupChatPage : public ui::ViewBuilder {
 public:
  GroupChatPage(GroupChatManager& group_manager, TaskGroup& tasks, std::string group_id,
                std::string group_name, std::function<void()> back)
      : group_manager_(group_manager), tasks_(tasks), group_id_(std::move(group_id)),
        group_name_(std::move(group_name)), back_(std::move(back)) {}

  void build(ui::ViewHost& host) override;

 private:
  GroupChatManager& group_manager_;
  TaskGroup& tasks_;
  std::string group_id_;
  std::string group_name_;
  std::function<void()> back_;
};

}  // namespace zorvex
