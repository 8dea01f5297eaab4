#pragma once

#include "core/task_group.h"
#include "ui/shell/view_builder.h"
#include "ui/social/friends_view.h"

#include <QPointer>

#include <functional>
#include <string>

namespace zorvex {

class GroupChatManager;
class SocialManager;

// "👥 Znajomi": a new friends view each time the page is shown. Its requests run on the page's
// own workers, which outlive every view, so leaving the page never waits for the server.
class FriendsPage : public ui::ViewBuilder {
 public:
  struct Options {
    SocialManager* social = nullptr;           // both required for the view; without either
    GroupChatManager* group_manager = nullptr;  // the page shows only its title
    std::function<void(const std::string& friend_name)> open_chat;
    // Unset: a group card's open button only says which chat it would open.
    std::function<void(const std::string& group_id, const std::string& group_name)>
        open_group_chat;
  };

  explicit FriendsPage(Options options) : options_(std::move(options)) {}

  // Without a signed-in user: "Zaloguj się" and the store.
  void build(ui::ViewHost& host) override;
  // Ctrl+R: every list afresh.
  void refresh() override;

  // The friends view now shown, or null.
  FriendsView* view() const { return view_; }

 private:
  Options options_;
  QPointer<FriendsView> view_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
