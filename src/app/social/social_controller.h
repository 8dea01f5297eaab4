#pragma once

#include "core/task_group.h"

#include <functional>
#include <string>

namespace zorvex {

namespace ui {
class ViewHost;
}  // namespace ui

class GroupChatManager;
class Navigator;
class SocialManager;

// The hand-over between the friends page and the conversation pages: a direct chat with a
// friend and a group's chat are shown in the content area through the navigator, without a
// sidebar entry, and their back buttons lead to the friends page. The pages' requests run on
// this controller's workers, which are joined when it ends, so the window's clients outlive
// them.
class SocialController {
 public:
  struct Options {
    ui::ViewHost& host;
    Navigator& navigator;
    SocialManager* social = nullptr;  // unset: no direct chat opens
    // The window's group chat client; null: no group chat opens.
    std::function<GroupChatManager*()> group_manager;
  };

  explicit SocialController(Options options) : options_(std::move(options)) {}
  SocialController(const SocialController&) = delete;
  SocialController& operator=(const SocialController&) = delete;

  void show_friends();
  // Nothing while nobody is signed in.
  void open_chat_with_friend(const std::string& friend_name);
  // Without a group chat client the friends page comes back instead.
  void open_group_chat(const std::string& group_id, const std::string& group_name);
  void show_friends_after_chat() { show_friends(); }

 private:
  Options options_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
