/*
 * Turns raw member records into the sorted rows of a member list, giving each row one role and a
 * removable flag worked out from that role and the viewer.
 */
#include "social/group_roster.h"

#include "social/social_answers.h"

#include <algorithm>

namespace zorvex {

std::vector<RosterRow> group_roster(const std::vector<nlohmann::ordered_json>& members,
                                    std::string_view owner, const RosterViewer& viewer) {
  std::vector<RosterRow> rows;
  const bool may_remove = !viewer.username.empty() && (viewer.is_admin || viewer.is_owner);
  for (const auto& member : members) {
    if (!member.is_object()) continue;
    RosterRow row;
    row.username = social::text_of(member, "username").value_or("");
    // The owner is matched by name before the role field is read, so an owner recorded as "admin"
    // still gets the owner role. An empty owner matches nobody, not even a nameless record.
    if (!owner.empty() && row.username == owner) row.role = RosterRow::Role::owner;
    else if (social::text_of(member, "role") == "admin") row.role = RosterRow::Role::admin;
    row.removable = may_remove && row.role != RosterRow::Role::owner &&
                    row.username != viewer.username;
    rows.push_back(std::move(row));
  }
  // Role enumerators are declared in the order they are shown.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const RosterRow& a, const RosterRow& b) { return a.role < b.role; });
  return rows;
}

}  // namespace zorvex
