/*
 * Opens direct and group chats as pages shown through the navigator. Each opener checks that its
 * client is there, then wraps the making of the chat widget in a lambda and hands it over inside a
 * ConversationPage. The widget itself is made when the page's build runs, and a failure there
 * leads back to the friends page. Those lambdas capture this, so the controller must outlive the
 * pages.
 */
#include "app/social/social_controller.h"

#include "app/navigation/navigator.h"
#include "client/shared_state.h"
#include "core/console.h"
#include "core/stack_trace.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_builder.h"
#include "ui/shell/view_host.h"
#include "ui/social/chat_view.h"
#include "ui/social/group_chat_view.h"

#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <optional>

namespace zorvex {
namespace {

// A conversation page in the content area: built when shown, gone with the area's next view.
class ConversationPage : public ui::ViewBuilder {
 public:
  using Make = std::function<QWidget*(QWidget* area)>;

  ConversationPage(std::optional<QString> title, Make make, std::function<void()> on_failure)
      : title_(std::move(title)), make_(std::move(make)), on_failure_(std::move(on_failure)) {}

  void build(ui::ViewHost& host) override {
    // A group chat passes no title, and the header is then left untouched here.
    if (title_) host.set_header_title(*title_);
    ui::ContentArea* area = host.content();
    try {
      // The widget is made before addWidget is entered, so when make_ throws, the column has
      // gained nothing.
      area->column()->addWidget(make_(area), 1);
    } catch (const std::exception& e) {
      console::print("❌ Błąd: {}", e.what());
      console::print_stack_trace();
      ui::show_error(host.dialog_parent(),
                     ui::qt_text(std::string("Nie można otworzyć czatu: ") + e.what()));
      // Kept last: the handler navigates away from this page, and nothing of the page is used
      // after it.
      if (on_failure_) on_failure_();
    }
  }

 private:
  std::optional<QString> title_;
  Make make_;
  std::function<void()> on_failure_;
};

}  // namespace

void SocialController::show_friends() { options_.host.nav("friends"); }

void SocialController::open_chat_with_friend(const std::string& friend_name) {
  if (!current_user() || options_.social == nullptr) return;
  SocialManager* social = options_.social;
  // The name is captured by value, because the lambda runs in the page's build and must not rely
  // on the caller's string.
  options_.navigator.show_unlisted(
      "chat", std::make_unique<ConversationPage>(
                  ui::qt_text("💬 Czat z " + friend_name),
                  [this, social, friend_name](QWidget* area) -> QWidget* {
                    return new ui::ChatView(area, *social, tasks_, friend_name,
                                            [this] { show_friends(); });
                  },
                  [this] { show_friends(); }));
}

void SocialController::open_group_chat(const std::string& group_id, const std::string& group_name) {
  console::print("📱 Otwieranie czatu grupowego: {}", group_name);
  // The client is asked for at each opening instead of being stored, so a later opening gets
  // whatever the getter returns then. An unset getter and a null result are treated alike.
  GroupChatManager* manager = options_.group_manager ? options_.group_manager() : nullptr;
  if (manager == nullptr) {
    show_friends();
    return;
  }
  // The lambda keeps the bare manager pointer, so the client has to stay alive until the page is
  // built and for as long as the chat uses it.
  options_.navigator.show_unlisted(
      "group_chat", std::make_unique<ConversationPage>(
                        std::nullopt,
                        [this, manager, group_id, group_name](QWidget* area) -> QWidget* {
                          return new ui::GroupChatView(area, group_id, group_name, *manager,
                                                       tasks_, [this] { show_friends_after_chat(); });
                        },
                        [this] { show_friends(); }));
}

}  // namespace zorvex
