/*
 * Shows one group's conversation and keeps it current by asking for the history again and again.
 * Building the page starts the member count, the first load and a chain of delayed polls. Each
 * request runs on a worker with its own copies of the ids and names it needs, then posts its
 * answer back under guard_, where widgets and flags are changed. Ordinary loads append messages
 * whose ids are not in known_ids_; replacing loads, used by the manual refresh and after a send,
 * empty the column first. Removing a member or deleting the group starts in the members window,
 * which calls back into this page.
 */
#include "ui/social/group_chat_view.h"

#include "client/shared_state.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "core/task_group.h"
#include "core/text.h"
#include "core/time_text.h"
#include "social/chat_messages.h"
#include "social/group_roster.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"
#include "ui/social/chat_header.h"
#include "ui/social/chat_input.h"
#include "ui/social/group_members_window.h"
#include "ui/social/message_bubble.h"
#include "ui/social/picker_window.h"
#include "ui/social/status_line.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>

namespace zorvex::ui {
namespace {

constexpr int BUBBLE_SPACING = 4;

}  // namespace

GroupChatView::GroupChatView(QWidget* parent, std::string group_id, std::string group_name,
                             GroupChatManager& group_manager, TaskGroup& tasks,
                             std::function<void()> on_back_callback)
    : QWidget(parent),
      group_id_(std::move(group_id)),
      group_name_(std::move(group_name)),
      group_manager_(group_manager),
      tasks_(tasks),
      on_back_callback_(std::move(on_back_callback)) {
  // The layout comes first because the answers to the two requests below write to header_ and
  // area_.
  build_layout();
  update_member_count();
  load_messages();
  post(guard_.guard(), [this] { poll(); }, POLLING_INTERVAL_MS);
}

GroupChatView::~GroupChatView() { polling_active_ = false; }

void GroupChatView::build_layout() {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  header_ = new ChatHeader(this, "👥", qt_text(group_name_), [this] { go_back(); });
  header_->subtitle()->setText("👥 Ładowanie...");
  header_->subtitle()->set_label_style(
      {.font_size = 11, .text_color = std::string(COLORS["text_secondary"])});
  header_->add_button("👥", [this] { show_members(); });
  header_->add_button("🔄", [this] { manual_refresh(); });
  page->addWidget(header_);

  // The stretch of 1 gives the messages all spare height, so the header, input and status line
  // keep their own.
  area_ = new ScrollColumn(this, {.fill = std::string(COLORS["bg"])});
  area_->column()->setContentsMargins(0, 8, 0, 8);
  area_->column()->setSpacing(BUBBLE_SPACING);
  page->addWidget(area_, 1);

  input_ = new ChatInput(this, [this] { send_message(); }, [this] { show_emoji_picker(); });
  page->addWidget(input_);
  status_ = new StatusLine(this);
  page->addWidget(status_);
}

// The layout itself is the record of which bubbles are shown; no second list has to be kept in
// step with it.
std::vector<MessageBubble*> GroupChatView::bubbles() const { return bubbles_in(*area_->column()); }

// Ends the visit to the page. Nothing in this class sets polling_active_ back to true, so a page
// that was left does not start polling again. The callback runs last, so no member is used after
// control has gone to the code that switches pages.
void GroupChatView::go_back() {
  polling_active_ = false;
  if (members_window_) members_window_->close();
  if (on_back_callback_) on_back_callback_();
}

// ---- messages ----------------------------------------------------------------------------

void GroupChatView::poll() {
  // Polling stops by not being renewed: a post already waiting still fires, sees the flag down and
  // ends the chain here.
  if (!polling_active_) return;
  load_messages();
  // The next round is set without waiting for the load to finish. If an answer takes 7 seconds,
  // the ticks at 3 and 6 seconds find loading_ set and start no second request.
  post(guard_.guard(), [this] { poll(); }, POLLING_INTERVAL_MS);
}

// loading_ is raised here and lowered in show_messages, so one history request of this page runs
// at a time and two answers can't mix. A replacing request that arrives meanwhile is kept in
// replace_pending_; several of them merge into one.
void GroupChatView::load_messages(bool replace) {
  if (loading_) {
    replace_pending_ = replace_pending_ || replace;
    return;
  }
  loading_ = true;
  tasks_.spawn([manager = &group_manager_, id = group_id_, replace, guard = guard_.guard(), this] {
    std::vector<Json> records;
    try {
      records = manager->get_chat_history(id, GroupChatManager::DEFAULT_HISTORY_LIMIT, true);
      // show_messages relies on this order: it takes the last record as the newest and appends
      // bubbles in the order given.
      chat::sort_by_time(records);
    } catch (const std::exception& e) {
      console::print("Błąd ładowania wiadomości: {}", e.what());
    }
    // Posted after a caught exception too. Without an answer loading_ would stay true, and no
    // later load could start.
    post(guard, [this, records = std::move(records), replace]() mutable {
      show_messages(std::move(records), replace);
    });
  });
}

void GroupChatView::show_messages(std::vector<Json> records, bool replace) {
  loading_ = false;
  if (replace) remove_bubbles();
  // The number alone stays at the server's page size once a group has that many messages, so
  // the newest message's id says whether anything came.
  const std::string newest_id = records.empty() ? std::string() : chat::group_message_id(records.back());
  // remove_bubbles resets the count to 0 and the id to empty, so after a replacement a non-empty
  // answer counts as changed and is drawn again.
  const bool unchanged = records.size() == last_message_count_ && newest_id == last_newest_id_;
  if (!(unchanged && !known_ids_.empty())) {
    last_message_count_ = records.size();
    last_newest_id_ = newest_id;
    const auto me = current_username();
    for (const Json& record : records) {
      // insert reports false for an id already present, so an answer with ids a, b, c adds only c
      // when a and b are on screen. New bubbles go to the end of the column.
      if (!known_ids_.insert(chat::group_message_id(record)).second) continue;
      // Without a signed-in user every message is drawn as someone else's.
      const bool own = me && chat::field_text(record, "sender") == *me;
      area_->column()->addWidget(new MessageBubble(
          area_->content(),
          {.text = qt_text(chat::field_text(record, "content")),
           .time = qt_text(chat::display_timestamp(chat::field_text(record, "timestamp"))),
           .own = own,
           .sender = qt_text(chat::group_sender(record))}));
      // The delay lets the event loop lay out the new bubble first; scrolling at once would aim at
      // the old height of the column.
      post(guard_.guard(), [this] { scroll_to_bottom(); }, SCROLL_DELAY_MS);
    }
  }
  // Takes up the replacing load that had to wait. loading_ is already false, so it starts at once,
  // and the flag is lowered first so that it runs once and not after every answer.
  if (replace_pending_) {
    replace_pending_ = false;
    load_messages(true);
  }
}

// bubbles() returns a separate vector, so deleting widgets while looping over it is fine. The ids
// must be forgotten with the bubbles, or show_messages would skip the same records as already
// shown.
void GroupChatView::remove_bubbles() {
  for (MessageBubble* bubble : bubbles()) {
    area_->column()->removeWidget(bubble);
    delete bubble;
  }
  known_ids_.clear();
  last_message_count_ = 0;
  last_newest_id_.clear();
}

void GroupChatView::manual_refresh() {
  load_messages(true);
  update_status("🔄 Wiadomości odświeżone");
}

// Runs once for sends that come close together. With sends confirmed at 0 and 200 ms the timers
// fire at 500 and 700 ms: the first lowers the flag and reloads, the second returns here.
void GroupChatView::refresh_chat_only() {
  if (!refresh_after_send_) return;
  refresh_after_send_ = false;
  load_messages(true);
  update_status("✅ Wiadomości zaktualizowane");
}

void GroupChatView::update_member_count() {
  tasks_.spawn([manager = &group_manager_, id = group_id_, guard = guard_.guard(), this] {
    const auto members = manager->get_group_members(id, true);
    // No member at all means no answer: a group always has its owner.
    if (members.empty()) return;
    post(guard, [this, count = members.size()] {
      header_->subtitle()->setText(qt_text(fmt::format("👥 {} członków", count)));
    });
  });
}

// ---- sending -----------------------------------------------------------------------------

void GroupChatView::send_message() {
  // Text of spaces alone becomes empty and is not sent. The entry is cleared only after this
  // check, so without a signed-in user the typed text stays.
  const QString text = qt_text(trim(input_->entry()->text().toStdString()));
  const auto me = current_username();
  if (text.isEmpty() || !me) return;
  input_->entry()->clear();
  input_->set_sending(true);
  // The text travels along to on_sent, because the entry is already empty and a failed send has to
  // put it back.
  tasks_.spawn([manager = &group_manager_, id = group_id_, me = *me, text, guard = guard_.guard(), this] {
    const bool ok = manager->send_message(id, me, text.toStdString()).first;
    post(guard, [this, ok, text] { on_sent(ok, text); });
  });
}

void GroupChatView::on_sent(bool ok, const QString& text) {
  // Set before the result is looked at, so the input leaves its sending state after a failure as
  // well.
  post(guard_.guard(), [this] { input_->set_sending(false); }, SEND_BUTTON_RESET_DELAY_MS);
  if (!ok) {
    update_status("❌ Błąd wysyłania wiadomości");
    input_->restore_text(text);
    return;
  }
  const auto me = current_username();
  // Shows the message without waiting for the history. This bubble has no id in known_ids_, so an
  // ordinary load would add the same message beside it; the replacing load set up below puts the
  // stored record in its place.
  area_->column()->addWidget(new MessageBubble(
      area_->content(), {.text = text,
                         .time = qt_text(chat::display_timestamp(iso_now())),
                         .own = true,
                         .sender = qt_text(me.value_or(""))}));
  post(guard_.guard(), [this] { scroll_to_bottom(); }, SCROLL_DELAY_MS);
  refresh_after_send_ = true;
  post(guard_.guard(), [this] { refresh_chat_only(); }, REFRESH_AFTER_SEND_MS);
}

// ---- members -----------------------------------------------------------------------------

void GroupChatView::show_members() {
  // The QPointer turns null when the window is destroyed, so a second click raises the open window
  // and a later one builds a new window.
  if (members_window_) {
    members_window_->raise();
    return;
  }
  members_window_ = new GroupMembersWindow(
      this, qt_text(group_name_),
      {.remove = [this](const std::string& username) { remove_member(username); },
       .delete_group = [this] { delete_group(); }});
  members_window_->show();
  tasks_.spawn([manager = &group_manager_, id = group_id_, me = current_username().value_or(""),
                window = members_window_, guard = guard_.guard(), this] {
    const auto members = manager->get_group_members(id);
    const auto info = manager->get_group_info(id);
    RosterViewer viewer{.username = me};
    // Without a user name the rights are not looked up, and viewer keeps its default values for
    // them.
    if (!me.empty()) {
      viewer.is_admin = manager->is_admin(id, me);
      viewer.is_owner = manager->is_owner(id, me);
    }
    std::string owner;
    if (info && info->is_object()) owner = chat::field_text(*info, "owner");
    auto rows = group_roster(members, owner, viewer);
    // Holds its own QPointer to the window that asked, so the rows can't land in another window
    // opened later, and are dropped if this one is gone.
    post(guard, [window, rows = std::move(rows), owner_view = viewer.is_owner] {
      if (window) window->show_rows(rows, owner_view);
    });
  });
}

void GroupChatView::remove_member(const std::string& username) {
  // Called by the remove button of a member's row. Without a signed-in user it ends before the
  // question is asked.
  const auto me = current_username();
  if (!me || !ask_yes_no(members_window_, qt_text(fmt::format("Czy na pewno usunąć {} z grupy?", username))))
    return;
  tasks_.spawn([manager = &group_manager_, id = group_id_, me = *me, username, guard = guard_.guard(), this] {
    const auto [ok, message] = manager->remove_member(id, me, username);
    post(guard, [this, ok, message, username] {
      if (!ok) {
        // The window may have been destroyed while the request ran; the page is then the parent of
        // the error box.
        show_error(members_window_ ? static_cast<QWidget*>(members_window_) : this, qt_text(message));
        return;
      }
      show_info(this, qt_text(message));
      // The rows in the window still list the removed member, so it is closed instead of updated;
      // opening it again reads a new list.
      if (members_window_) members_window_->close();
      update_status(qt_text(fmt::format("✅ {} usunięty", username)));
      update_member_count();
    });
  });
}

void GroupChatView::delete_group() {
  const auto me = current_username();
  if (!me || !ask_yes_no(members_window_,
                         qt_text(fmt::format("USUŃ GRUPĘ '{}'?\n\nTej operacji NIE MOŻNA cofnąć!\n"
                                             "Wszystkie wiadomości zostaną bezpowrotnie usunięte.",
                                             group_name_))))
    return;
  tasks_.spawn([manager = &group_manager_, id = group_id_, me = *me, guard = guard_.guard(), this] {
    const auto [ok, message] = manager->delete_group(id, me);
    post(guard, [this, ok, message] {
      if (!ok) {
        show_error(members_window_ ? static_cast<QWidget*>(members_window_) : this, qt_text(message));
        return;
      }
      show_info(this, qt_text(message));
      // The group no longer exists, so the page is left the same way as with the back button,
      // which also closes the members window and stops the polling.
      go_back();
    });
  });
}

// ---- the rest ----------------------------------------------------------------------------

void GroupChatView::show_emoji_picker() {
  open_emoji_picker(this, EMOJI_LIST, EMOJI_COLUMNS, input_->entry());
}

void GroupChatView::update_status(const QString& text) { status_->show_text(text); }

void GroupChatView::scroll_to_bottom() { area_->scroll_to_bottom(); }

// Hides the page at once but leaves the deletion to the event loop, so a handler of one of its own
// widgets may still be running when this is called.
void GroupChatView::destroy() {
  polling_active_ = false;
  hide();
  deleteLater();
}

}  // namespace zorvex::ui
