#pragma once

#include "ui/kit/themed_entry.h"
#include "ui/kit/view_guard.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace zorvex {

class GroupChatManager;
class TaskGroup;

namespace social_views {

// "Zaproś do: {group}": opens at once, reads the members on a worker and then offers the name
// box, or only the limit warning once the group is full. A sent invitation closes the window;
// a refused one leaves it open with the error box.
class GroupInviteDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 400;
  static constexpr int HEIGHT = 250;

  struct Context {
    GroupChatManager& groups;
    TaskGroup& tasks;
    std::string me;
    std::function<void()> on_sent;  // reloads the group invitations
  };

  GroupInviteDialog(QWidget* parent, std::string group_id, const std::string& group_name,
                    Context context);

  QLabel* members_label() const { return members_; }
  ui::ThemedEntry* name_box() const { return name_box_; }

  void send();

 private:
  void show_members(std::size_t count);

  std::string group_id_;
  Context context_;
  QVBoxLayout* column_;
  QLabel* members_;
  QPointer<ui::ThemedEntry> name_box_;
  ui::ViewGuard guard_;
};

}  // namespace social_views
}  // namespace zorvex
