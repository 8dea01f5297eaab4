/*
 * Puts a new FriendsView into the content area on each build, provided a user is signed in and
 * both clients are set, and remembers it for later refreshes.
 */
#include "app/social/friends_page.h"

#include "client/shared_state.h"
#include "ui/kit/dialogs.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QVBoxLayout>

namespace zorvex {

void FriendsPage::build(ui::ViewHost& host) {
  if (!current_user()) {
    ui::show_error(host.dialog_parent(), "Zaloguj się");
    host.nav("store");
    // Returning here keeps a friends view from being added after the move to the store.
    return;
  }
  host.set_header_title("👥 Znajomi");
  if (options_.social == nullptr || options_.group_manager == nullptr) return;
  ui::ContentArea* content = host.content();
  view_ = new FriendsView(content,
                          {.social = *options_.social,
                           .group_manager = *options_.group_manager,
                           .tasks = tasks_,
                           .username = current_username},
                          {.on_chat_open = options_.open_chat,
                           .open_group_chat = options_.open_group_chat});
  content->column()->addWidget(view_, 1);
}

void FriendsPage::refresh() {
  // The QPointer turns null when the view is deleted, so a refresh before the first build or after
  // the view has gone does nothing.
  if (view_) view_->refresh_all();
}

}  // namespace zorvex
