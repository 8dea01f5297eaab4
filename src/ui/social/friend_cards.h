#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <string>

class QWidget;

// The cards and empty states of the friends view. Each card only shows its record and hands
// its buttons' clicks to the callbacks it is given.
namespace zorvex::social_views {

using Json = nlohmann::ordered_json;

struct EmptyState {
  QString emoji;
  QString title;
  QString subtitle;
};

QWidget* empty_state(QWidget* parent, const EmptyState& state);

struct FriendCardActions {
  std::function<void(const std::string& username)> chat;
  std::function<void(const std::string& username)> remove;
};
QWidget* friend_card(QWidget* parent, const Json& record, const FriendCardActions& actions);

struct InviteCardActions {
  std::function<void(const std::string& from, bool accept)> respond;
};
QWidget* invite_card(QWidget* parent, const Json& record, const InviteCardActions& actions);

struct GroupCardActions {
  std::function<void(const std::string& id, const std::string& name)> open;
  std::function<void(const std::string& id, const std::string& name)> invite;
  std::function<void(const std::string& id, const std::string& name)> leave;
};
// `user_is_admin` was read with the groups, on their worker.
QWidget* group_card(QWidget* parent, const Json& group, bool user_is_admin, const std::string& me,
                    const GroupCardActions& actions);

struct GroupInviteCardActions {
  std::function<void(const std::string& group_id, const std::string& group_name)> accept;
  std::function<void(const std::string& group_id)> reject;
};
QWidget* group_invite_card(QWidget* parent, const Json& invite,
                           const GroupInviteCardActions& actions);

}  // namespace zorvex::social_views
