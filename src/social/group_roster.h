#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// One row of a group's member list as the signed-in user sees it.
struct RosterRow {
  enum class Role { owner, admin, member };

  std::string username;
  Role role = Role::member;
  bool removable = false;  // the user may remove this member
};

// What the user may do in the group.
struct RosterViewer {
  std::string username;  // empty: nobody is signed in
  bool is_admin = false;
  bool is_owner = false;
};

// The member records (`username`, `role`) in the order to show: the owner first, then the
// administrators, then everybody else, the server's order kept among equals. An administrator
// or the owner may remove anybody but themselves and the owner.
std::vector<RosterRow> group_roster(const std::vector<nlohmann::ordered_json>& members,
                                    std::string_view owner, const RosterViewer& viewer);

}  // namespace zorvex
