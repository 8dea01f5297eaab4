/*
 * Moves between the friends page and conversation pages made by the factories in Options. Both
 * openers pass their factory the shared tasks_ and a callback leading back to the friends page,
 * then give the result to the navigator. The callbacks capture this, so the hand-over must outlive
 * the pages.
 */
#include "app/social/social_hand_over.h"

#include "app/navigation/navigator.h"
#include "app/social/friends_page.h"
#include "client/shared_state.h"
#include "core/console.h"
#include "core/stack_trace.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/shell/view_host.h"

#include <exception>

namespace zorvex {

void SocialHandOver::show_friends() { options_.navigator.nav("friends"); }

void SocialHandOver::open_chat_with_friend(const std::string& friend_name) {
  if (!current_user() || !options_.make_chat) return;
  options_.navigator.show_unlisted("chat",
                                   options_.make_chat(friend_name, tasks_, [this] { show_friends(); }));
  // Set after show_unlisted, so it replaces a title set during that call.
  options_.host.set_header_title(ui::qt_text("💬 Czat z " + friend_name));
}

void SocialHandOver::open_group_chat(const std::string& group_id, const std::string& group_name) {
  console::print("📱 Otwieranie czatu grupowego: {}", group_name);
  // The group client comes from the friends view now shown; without one there is nothing to give
  // the factory.
  FriendsView* friends = friends_page_ != nullptr ? friends_page_->view() : nullptr;
  if (friends == nullptr || !options_.make_group_chat) {
    show_friends();
    return;
  }
  try {
    // The arguments are evaluated first, so friends is read before showing the new page can remove
    // that view.
    options_.navigator.show_unlisted(
        "group_chat", options_.make_group_chat(group_id, group_name, friends->group_manager, tasks_,
                                               [this] { show_friends_after_chat(); }));
  } catch (const std::exception& e) {
    console::print("❌ Błąd: {}", e.what());
    console::print_stack_trace();
    ui::show_error(options_.host.dialog_parent(),
                   ui::qt_text(std::string("Nie można otworzyć czatu: ") + e.what()));
    show_friends();
  }
}

}  // namespace zorvex
