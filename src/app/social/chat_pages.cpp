/*
 * Fills the content area with a newly made chat widget on each build, with stretch factor 1 so
 * that it takes the spare room. The pages hold their clients and workers by reference, so both
 * must outlive them.
 */
#include "app/social/chat_pages.h"

#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"
#include "ui/social/chat_view.h"
#include "ui/social/group_chat_view.h"
#include "ui/social/group_members_window.h"

#include <QVBoxLayout>

namespace zorvex {

void ChatPage::build(ui::ViewHost& host) {
  ui::ContentArea* content = host.content();
  content->column()->addWidget(new ui::ChatView(content, social_, tasks_, friend_name_, back_), 1);
}

void GroupChatPage::build(ui::ViewHost& host) {
  ui::ContentArea* content = host.content();
  content->column()->addWidget(
      new ui::GroupChatView(content, group_id_, group_name_, group_manager_, tasks_, back_), 1);
}

}  // namespace zorvex
