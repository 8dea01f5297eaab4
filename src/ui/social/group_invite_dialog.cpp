/*
 * Invites one user to a group by name. The constructor shows the title, a placeholder for the
 * member count and a close button, then asks a worker for the members. The answer reaches
 * show_members, which adds either the name box with its send button or the limit warning. send()
 * passes the name to a second worker and shows its result. Both answers are posted under guard_,
 * since the user may close the dialog before they arrive.
 */
#include "ui/social/group_invite_dialog.h"

#include "core/dispatcher.h"
#include "core/task_group.h"
#include "core/text.h"
#include "social/group_chat_manager.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"

#include <QVBoxLayout>

namespace zorvex::social_views {

GroupInviteDialog::GroupInviteDialog(QWidget* parent, std::string group_id,
                                     const std::string& group_name, Context context)
    : QDialog(parent), group_id_(std::move(group_id)), context_(std::move(context)) {
  // Closing the dialog also deletes it, so an answer still on its way must go through guard_, and
  // nothing may rely on the dialog after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setWindowTitle(ui::qt_text("Zaproś do: " + group_name));
  setFixedSize(WIDTH, HEIGHT);
  setStyleSheet(QString("QDialog { background-color: %1; }").arg(ui::qt_text(ui::COLORS["bg"])));
  column_ = new QVBoxLayout(this);
  column_->addWidget(new ui::ThemedLabel(this, ui::qt_text("👥 Zaproś do: " + group_name),
                                         {.font_size = 16, .bold = true}),
                     0, Qt::AlignHCenter);
  members_ = new ui::ThemedLabel(
      this, "Członkowie: …",
      {.font_size = 12, .text_color = std::string(ui::COLORS["text_secondary"])});
  column_->addWidget(members_, 0, Qt::AlignHCenter);
  auto* close_button = new ui::ThemedButton(
      this, "Zamknij", {.fill = std::string(ui::COLORS["bg_secondary"])});
  connect(close_button, &QPushButton::clicked, this, &QDialog::close);
  column_->addStretch(1);
  column_->addWidget(close_button, 0, Qt::AlignHCenter);

  // The id is copied and the manager taken by pointer, so the worker reads no field of the dialog.
  context_.tasks.spawn([groups = &context_.groups, id = group_id_, guard = guard_.guard(),
                        this] {
    const std::size_t count = groups->get_group_members(id, true).size();
    ui::post(guard, [this, count] { show_members(count); });
  });
}

void GroupInviteDialog::show_members(std::size_t count) {
  const std::size_t limit = GroupChatManager::MAX_MEMBERS_PER_GROUP;
  members_->setText(QString("Członkowie: %1/%2").arg(count).arg(limit));
  // Above the closing stretch and button.
  const int at = column_->count() - 2;
  // A full group gets no name box, so name_box_ stays null and send() does nothing.
  if (count >= limit) {
    column_->insertWidget(at, new ui::ThemedLabel(this, "⚠️ Osiągnięto limit członków!",
                                                  {.font_size = 13,
                                                   .bold = true,
                                                   .text_color = std::string(ui::COLORS["danger"])}),
                          0, Qt::AlignHCenter);
    return;
  }
  name_box_ = new ui::ThemedEntry(this, "Nazwa użytkownika", {.width = 250, .height = 40});
  connect(name_box_, &QLineEdit::returnPressed, this, &GroupInviteDialog::send);
  auto* send_button = new ui::ThemedButton(this, "✉️ Wyślij zaproszenie", {.text_color = "black"});
  connect(send_button, &QPushButton::clicked, this, &GroupInviteDialog::send);
  column_->insertWidget(at, name_box_, 0, Qt::AlignHCenter);
  column_->insertWidget(at + 1, send_button, 0, Qt::AlignHCenter);
  name_box_->setFocus();
}

void GroupInviteDialog::send() {
  // The method is public and can be called before the member count has arrived, when there is no
  // box to read yet.
  if (!name_box_) return;
  const std::string name(trim(name_box_->text().toStdString()));
  if (name.empty()) {
    ui::show_warning(this, "Podaj nazwę użytkownika");
    return;
  }
  context_.tasks.spawn([groups = &context_.groups, id = group_id_, me = context_.me, name,
                        guard = guard_.guard(), this] {
    const auto [ok, message] = groups->send_invite(id, me, name);
    ui::post(guard, [this, ok, message, name] {
      if (!ok) {
        ui::show_error(this, ui::qt_text(message));
        return;
      }
      // close() stands last because it leads to the deletion of the dialog, and context_ with its
      // callback goes with it. An empty on_sent is allowed.
      ui::show_info(this, ui::qt_text("✅ Zaproszenie wysłane do " + name));
      if (context_.on_sent) context_.on_sent();
      close();
    });
  });
}

}  // namespace zorvex::social_views
