/*
 * Checks group_roster by turning its rows into one line of text, so order, role marks and removal
 * rights are compared together.
 */
#include "social/group_roster.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;
using Role = RosterRow::Role;

// An x before the closing space marks a row the viewer may remove: "ewa(a)x " is a removable
// administrator.
std::string shown(const std::vector<RosterRow>& rows) {
  std::string text;
  for (const auto& row : rows) {
    text += row.username;
    text += row.role == Role::owner ? "(o)" : row.role == Role::admin ? "(a)" : "";
    text += row.removable ? "x " : " ";
  }
  return text;
}

TEST(GroupRoster, OwnerFirstThenAdminsAndRemovalByRights) {
  // The owner is listed last by the server and has the role "admin" like any administrator.
  const std::vector<Json> members = {
      {{"username", "ola"}, {"role", "member"}}, {{"username", "ewa"}, {"role", "admin"}},
      {{"username", "ala"}, {"role", "member"}}, {{"username", "jan"}, {"role", "admin"}},
      {{"username", "kuba"}, {"role", "admin"}},
  };
  struct Case {
    RosterViewer viewer;
    const char* expected;
  };
  // An administrator can remove neither the owner nor herself, and an empty viewer name removes
  // nobody even with both flags set.
  const Case cases[] = {
      {{"kuba", true, true}, "kuba(o) ewa(a)x jan(a)x olax alax "},
      {{"ewa", true, false}, "kuba(o) ewa(a) jan(a)x olax alax "},
      {{"ola", false, false}, "kuba(o) ewa(a) jan(a) ola ala "},
      {{"", true, true}, "kuba(o) ewa(a) jan(a) ola ala "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(group_roster(members, "kuba", c.viewer)), c.expected) << c.viewer.username;
}

TEST(GroupRoster, OddRecordsAndAnUnknownOwner) {
  const std::vector<Json> members = {{{"username", 7}, {"role", "admin"}}, Json("x"),
                                     {{"username", "ala"}}};
  // The numeric name is shown as empty text, the bare string gives no row, and ala without a role
  // counts as a member.
  EXPECT_EQ(shown(group_roster(members, "", {"ala", true, false})), "(a)x ala ");
}

}  // namespace
}  // namespace zorvex
