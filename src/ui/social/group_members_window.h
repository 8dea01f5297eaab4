#pragma once

#include "social/group_roster.h"
#include "ui/social/picker_window.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvex::ui {

class ScrollColumn;
class ThemedLabel;

// "Członkowie: {group}": one row per member with the role, a remove button where the user may
// remove, and for the owner "🗑️ Usuń grupę". The rows arrive once the page has read them.
class GroupMembersWindow : public PickerWindow {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(const std::string& username)> remove;
    std::function<void()> delete_group;
  };

  GroupMembersWindow(QWidget* parent, const QString& group_name, Actions actions);

  void show_rows(const std::vector<RosterRow>& rows, bool viewer_is_owner);
  ScrollColumn* rows_area() const { return rows_; }

 private:
  Actions actions_;
  ScrollColumn* rows_;
  ThemedLabel* loading_;
  QWidget* delete_slot_;
};

}  // namespace zorvex::ui
