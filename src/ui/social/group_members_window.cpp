/*
 * Lists the members of a group and passes the viewer's clicks on to the owner of the Actions
 * callbacks; it changes no group itself. The constructor builds the frame with a loading label and
 * a hidden, empty slot for the delete button. show_rows later fills the list from finished rows,
 * which already say who is removable, and shows the slot to the group's owner. It can be called
 * again with new rows.
 */
#include "ui/social/group_members_window.h"

#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex::ui {
namespace {

constexpr int ROW_RADIUS = 12;
constexpr int BUTTON_HEIGHT = 40;

// How a role is shown: the label text, and in fill the key of a colour in COLORS, not the colour
// itself.
struct RoleLook {
  const char* text;
  const char* fill;
};

// The member case leaves the switch and shares the last return, so a role value outside the enum
// also gets the plain member look.
RoleLook look_of(RosterRow::Role role) {
  switch (role) {
    case RosterRow::Role::owner: return {"👑 Właściciel", "accent"};
    case RosterRow::Role::admin: return {"🛡️ Admin", "info"};
    case RosterRow::Role::member: break;
  }
  return {"👤 Członek", "card"};
}

}  // namespace

GroupMembersWindow::GroupMembersWindow(QWidget* parent, const QString& group_name, Actions actions)
    : PickerWindow(parent, "Członkowie: " + group_name, 450, 550), actions_(std::move(actions)) {
  column()->addWidget(
      new ThemedLabel(this, "👥 Członkowie: " + group_name, {.font_size = 18, .bold = true}));
  rows_ = new ScrollColumn(this);
  rows_->column()->setSpacing(5);
  loading_ = new ThemedLabel(rows_->content(), "Ładowanie...",
                             {.font_size = 12, .text_color = std::string(COLORS["text_muted"])});
  rows_->column()->addWidget(loading_);
  column()->addWidget(rows_, 1);
  // Holds the place between the list and the close button, so the delete button can be added later
  // without working out a position in the column.
  delete_slot_ = new QWidget(this);
  auto* slot = new QVBoxLayout(delete_slot_);
  slot->setContentsMargins(0, 0, 0, 0);
  delete_slot_->hide();
  column()->addWidget(delete_slot_);
  auto* close = new ThemedButton(this, "Zamknij",
                                 {.fill = std::string(COLORS["bg_secondary"]),
                                  .hover = std::string(COLORS["card"]),
                                  .height = BUTTON_HEIGHT});
  QObject::connect(close, &QPushButton::clicked, this, &QWidget::close);
  column()->addWidget(close);
}

void GroupMembersWindow::show_rows(const std::vector<RosterRow>& rows, bool viewer_is_owner) {
  // The loading label sits in this list too, so clearing takes it away on the first call and the
  // earlier rows on later ones.
  rows_->clear();
  for (const RosterRow& member : rows) {
    const RoleLook look = look_of(member.role);
    auto* row = new ThemedFrame(rows_->content(),
                                {.fill = std::string(COLORS[look.fill]), .corner_radius = ROW_RADIUS});
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 8, 6);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(new ThemedLabel(row, qt_text(member.username), {.font_size = 13, .bold = true}));
    names->addWidget(new ThemedLabel(row, look.text,
                                     {.font_size = 11, .text_color = std::string(COLORS["text_muted"])}));
    line->addLayout(names, 1);
    if (member.removable) {
      auto* remove = new ThemedButton(row, "🗑️",
                                      {.fill = "transparent",
                                       .hover = std::string(COLORS["danger"]),
                                       .width = 35,
                                       .height = 30});
      // The name is copied into the handler because rows belongs to the caller and may be gone by
      // the time of the click. With this as context, Qt drops the connection when the window is
      // destroyed.
      QObject::connect(remove, &QPushButton::clicked, this, [this, name = member.username] {
        if (actions_.remove) actions_.remove(name);
      });
      line->addWidget(remove);
    }
    rows_->column()->addWidget(row);
  }
  // The button is made once, when the slot is still empty. Calls with true, false, true build one
  // button, and the last line shows, hides and shows the slot around it.
  if (viewer_is_owner && delete_slot_->layout()->count() == 0) {
    auto* remove_group = new ThemedButton(delete_slot_, "🗑️ Usuń grupę",
                                          {.fill = std::string(COLORS["danger"]),
                                           .hover = std::string(COLORS["danger_hover"]),
                                           .height = BUTTON_HEIGHT,
                                           .font_size = 13,
                                           .bold = true});
    QObject::connect(remove_group, &QPushButton::clicked, this, [this] {
      if (actions_.delete_group) actions_.delete_group();
    });
    delete_slot_->layout()->addWidget(remove_group);
  }
  delete_slot_->setVisible(viewer_is_owner);
}

}  // namespace zorvex::ui
