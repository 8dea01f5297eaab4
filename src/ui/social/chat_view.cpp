/*
 * Keeps three things in step for one conversation: the loaded records in messages_, the ids on
 * display in known_ids_, and the bubble widgets. A request is spawned on tasks_ and its answer is
 * posted back under the guard, so page state changes in the posted closures and not on the worker.
 * Full or older pages end in show_page, while polling and the refresh button end in
 * show_new_messages. A sent message first appears as a local bubble, which the server's record
 * later takes over or a reload replaces. The flags loading_ and loading_new_ keep each kind of
 * load from running twice at once.
 */
#include "ui/social/chat_view.h"

#include "client/shared_state.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "core/task_group.h"
#include "core/text.h"
#include "core/time_text.h"
#include "social/chat_messages.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"
#include "ui/social/chat_header.h"
#include "ui/social/chat_input.h"
#include "ui/social/message_bubble.h"
#include "ui/social/picker_window.h"
#include "ui/social/status_line.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace zorvex::ui {
namespace {

constexpr int LOAD_MORE_HEIGHT = 40;
constexpr int BUBBLE_SPACING = 4;
// The wheel loads older messages while the view's top lies within this part of the content.
constexpr double TOP_PART = 0.1;

}  // namespace

ChatView::ChatView(QWidget* parent, SocialManager& social, TaskGroup& tasks,
                   std::string friend_name, std::function<void()> on_back_callback)
    : QWidget(parent),
      social_(social),
      tasks_(tasks),
      friend_name_(std::move(friend_name)),
      on_back_callback_(std::move(on_back_callback)) {
  // The layout has to come first: the calls below write to header_, placeholder_ and area_, which
  // are null until it is built.
  build_layout();
  // The header starts from what the friend list last said of the friend.
  const auto known = social_.cached_friend(friend_name_);
  // The object check guards value(), which throws on any other JSON type. A friend without a
  // status compares null with "online" and so counts as offline.
  update_online_status(known && known->is_object() && known->value("status", Json()) == "online");
  load_messages();
  // The first check runs beside the first page. If it answers sooner, its message looks new
  // because known_ids_ is still empty, but load_new_messages gives way while loading_ is set.
  poll();
}

ChatView::~ChatView() { polling_active_ = false; }

void ChatView::build_layout() {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  header_ = new ChatHeader(this, "👤", qt_text(friend_name_), [this] {
    // Polling stops before the callback runs, so a check still under way ends in on_poll_answer
    // without arming another.
    polling_active_ = false;
    if (on_back_callback_) on_back_callback_();
  });
  header_->add_button("⚡", [this] { show_quick_replies(); });
  header_->add_button("🔄", [this] { manual_refresh(); });
  header_->add_button("🗑️", [this] { clear_chat_dialog(); }, std::string(COLORS["danger"]));
  page->addWidget(header_);

  area_ = new ScrollColumn(this, {.fill = std::string(COLORS["bg"])});
  // Wheel events arrive at the scroll area's viewport, not at this widget, so eventFilter has to
  // be installed there.
  area_->viewport()->installEventFilter(this);
  QVBoxLayout* column = area_->column();
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(BUBBLE_SPACING);
  load_more_ = new ThemedButton(area_->content(), {},
                                {.fill = std::string(COLORS["bg_secondary"]),
                                 .hover = std::string(COLORS["card"]),
                                 .height = LOAD_MORE_HEIGHT});
  load_more_->hide();
  QObject::connect(load_more_, &QPushButton::clicked, this, [this] { load_more_messages(); });
  column->addWidget(load_more_);
  placeholder_ = new ThemedLabel(area_->content(), {}, {.font_size = 12});
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setWordWrap(true);
  placeholder_->hide();
  column->addWidget(placeholder_);

  empty_notice_ = new QWidget(area_->content());
  auto* notice = new QVBoxLayout(empty_notice_);
  notice->setContentsMargins(0, 50, 0, 0);
  for (const auto& [text, style] :
       {std::pair<QString, LabelStyle>{"💬", {.font_size = 60}},
        {"Brak wiadomości",
         {.font_size = 16, .bold = true, .text_color = std::string(COLORS["text_secondary"])}},
        {"Napisz coś!", {.font_size = 12, .text_color = std::string(COLORS["text_muted"])}}})
    notice->addWidget(new ThemedLabel(empty_notice_, text, style), 0, Qt::AlignHCenter);
  empty_notice_->hide();
  column->addWidget(empty_notice_);

  // Bubbles get a box and layout of their own, apart from the button and notices above. Index 0 in
  // bubble_column_ is therefore the oldest bubble, which show_page relies on when it inserts older
  // messages.
  bubble_box_ = new QWidget(area_->content());
  bubble_column_ = new QVBoxLayout(bubble_box_);
  bubble_column_->setContentsMargins(0, 0, 0, 0);
  bubble_column_->setSpacing(BUBBLE_SPACING);
  column->addWidget(bubble_box_);
  page->addWidget(area_, 1);

  input_ = new ChatInput(this, [this] { send_message(); }, [this] { show_emoji_picker(); });
  page->addWidget(input_);
  status_ = new StatusLine(this);
  page->addWidget(status_);
}

std::vector<MessageBubble*> ChatView::bubbles() const { return bubbles_in(*bubble_column_); }

// With nobody signed in there is no name to compare, so no record counts as own.
bool ChatView::own(const Json& record) const {
  const auto me = current_username();
  return me && chat::field_text(record, "sender") == *me;
}

// Two tests are needed after a clear. The ids cover what was on display, and the time limit covers
// older messages that were never loaded. With a limit at 12:00, a record from 11:50 stays hidden
// and one from 12:05 is shown.
bool ChatView::hidden(const Json& record) const {
  if (!cleared_up_to_ && cleared_ids_.empty()) return false;
  return cleared_ids_.contains(chat::direct_message_id(record)) ||
         (cleared_up_to_ && !chat::earlier(*cleared_up_to_, record));
}

// Hidden records count as seen. Otherwise, after a clear, each check would take the cleared newest
// message for a new one and fetch a whole page for it.
bool ChatView::seen(const Json& record) const {
  return known_ids_.contains(chat::direct_message_id(record)) || hidden(record);
}

// ---- pages -------------------------------------------------------------------------------

void ChatView::load_messages(bool append) {
  if (loading_) return;
  loading_ = true;
  if (!append && bubbles().empty()) show_placeholder("Ładowanie wiadomości...", "text_muted");
  std::optional<int> keep_from_bottom;
  if (append) {
    // The distance to the bottom is noted, not the position, because older messages grow the
    // content at the top. At value 100 of maximum 2000 the distance is 1900; if the maximum
    // becomes 5000, the view is put back at 3100.
    const QScrollBar* bar = area_->verticalScrollBar();
    keep_from_bottom = bar->maximum() - bar->value();
  }
  // The offset counts back from the newest message, so with 50 loaded the request asks for the 50
  // before them.
  const std::size_t offset = append ? messages_.size() : 0;
  // The worker uses copies of the name and offset; `this` is only passed on to the posted closure,
  // which the guard covers.
  tasks_.spawn([social = &social_, name = friend_name_, offset, append, keep_from_bottom,
                guard = guard_.guard(), this] {
    ChatHistory page = social->get_chat_history(name, MESSAGES_PER_PAGE, offset);
    chat::sort_by_time(page.messages);
    post(guard, [this, page = std::move(page), append, keep_from_bottom]() mutable {
      show_page(std::move(page), append, keep_from_bottom);
    });
  });
}

void ChatView::show_page(ChatHistory page, bool append, std::optional<int> keep_from_bottom) {
  loading_ = false;
  // Only a failure before any page has loaded takes over the placeholder. Later ones go to the
  // console and leave the shown messages alone.
  if (page.failed()) {
    console::print("❌ Błąd ładowania: {}", page.error);
    if (!loaded_once_) show_placeholder(qt_text("❌ Błąd: " + page.error), "danger");
    return;
  }
  loaded_once_ = true;
  // Without a total from the server the page's own size stands in, so a first page of 50 gives 50
  // < 50 below and no button for more.
  total_ = page.total.value_or(static_cast<std::int64_t>(page.messages.size()));
  std::vector<Json> records;
  for (auto& record : page.messages)
    if (!hidden(record)) records.push_back(std::move(record));

  if (!append) {
    // This must run before the bubbles are added: it empties known_ids_, and add_bubble refuses
    // any id still in there. It also drops the local bubbles, whose server records come with the
    // new page.
    remove_bubbles();
    messages_ = std::move(records);
    for (const Json& record : messages_) add_bubble(record, -1, false);
    // The scroll waits a moment because the scroll bar's range grows only once the layout has
    // taken in the new bubbles.
    post(guard_.guard(), [this] { scroll_to_bottom(); }, SCROLL_DELAY_MS);
  } else {
    // Messages that arrived since the last load shift the offsets, so an older page can repeat
    // records already shown; these are dropped by id.
    std::vector<Json> older;
    for (auto& record : records)
      if (!known_ids_.contains(chat::direct_message_id(record))) older.push_back(std::move(record));
    // The index moves on only when a bubble was really inserted, so the older records keep their
    // ascending order above the existing ones.
    int index = 0;
    for (const Json& record : older)
      if (add_bubble(record, index, false) != nullptr) ++index;
    messages_.insert(messages_.begin(), older.begin(), older.end());
    if (keep_from_bottom) {
      // The messages in view stay where they were; the older ones come in above them.
      post(guard_.guard(), [this, distance = *keep_from_bottom] {
        QScrollBar* bar = area_->verticalScrollBar();
        bar->setValue(bar->maximum() - distance);
      }, SCROLL_RESTORE_DELAY_MS);
    }
  }
  // After a clear, everything older is hidden too, so there is nothing left to offer.
  more_available_ = !cleared_up_to_ && static_cast<std::int64_t>(messages_.size()) < total_;
  if (bubbles().empty()) show_empty_conversation();
  else hide_notices();
  update_load_more();
}

void ChatView::load_more_messages() {
  if (!more_available_ || loading_) return;
  load_messages(true);
}

void ChatView::update_load_more() {
  if (!more_available_) {
    load_more_->hide();
    return;
  }
  // With a total of 120 and 50 loaded, the button says 70.
  const auto remaining = total_ - static_cast<std::int64_t>(messages_.size());
  load_more_->setText(qt_text(fmt::format("⬆️ Załaduj więcej ({} pozostało)", remaining)));
  load_more_->setEnabled(true);
  load_more_->show();
}

// ---- new messages ------------------------------------------------------------------------

void ChatView::poll() {
  if (!polling_active_) return;
  // Each check arms the next one only after its own answer or failure, so a single chain runs and
  // slow answers don't pile up. Calling this while a chain is running would start a second one.
  tasks_.spawn([social = &social_, name = friend_name_, guard = guard_.guard(), this] {
    try {
      ChatHistory newest = social->get_chat_history(name, 1, 0);
      post(guard, [this, newest = std::move(newest)] { on_poll_answer(newest); });
    } catch (const std::exception& e) {
      console::print("⚠️ Polling error: {}", e.what());
      // An exception skips on_poll_answer, so the chain is carried on from here, after 5000 + 3000
      // = 8000 ms.
      post(guard, [this] { poll(); }, POLL_FAILURE_PAUSE_MS + POLL_INTERVAL_MS);
    }
  });
}

void ChatView::on_poll_answer(const ChatHistory& newest) {
  if (!polling_active_) return;
  if (newest.failed()) console::print("⚠️ Błąd sprawdzania: {}", newest.error);
  else if (!newest.messages.empty() && !seen(newest.messages.front())) load_new_messages();
  // Armed after a failed answer as well; only polling_active_ going false ends the chain.
  post(guard_.guard(), [this] { poll(); }, POLL_INTERVAL_MS);
}

void ChatView::manual_refresh() {
  load_new_messages();
  update_status("🔄 Odświeżono");
}

void ChatView::load_new_messages() {
  if (loading_ || loading_new_) return;
  loading_new_ = true;
  tasks_.spawn([social = &social_, name = friend_name_, guard = guard_.guard(), this] {
    ChatHistory page = social->get_chat_history(name, MESSAGES_PER_PAGE, 0);
    chat::sort_by_time(page.messages);
    post(guard, [this, page = std::move(page)] {
      // Cleared before the failure test, so that a failed load doesn't block the following ones.
      loading_new_ = false;
      if (page.failed()) {
        console::print("❌ Błąd: {}", page.error);
        return;
      }
      show_new_messages(page.messages);
    });
  });
}

// The order of the tests matters: a record of a message sent from here must be matched with its
// local bubble before add_bubble gets it, or the message would appear twice. Adopted records don't
// count as new, so they cause no status text or scroll.
void ChatView::show_new_messages(const std::vector<Json>& records) {
  int added = 0;
  for (const Json& record : records) {
    if (seen(record)) continue;
    if (adopt_local_send(record)) continue;
    if (MessageBubble* bubble = add_bubble(record, -1, true)) {
      messages_.push_back(record);
      highlight_briefly(bubble);
      ++added;
    }
  }
  if (added == 0) return;
  total_ += added;
  hide_notices();
  update_load_more();
  post(guard_.guard(), [this] { scroll_to_bottom(); }, SCROLL_DELAY_MS);
  update_status(qt_text(fmt::format("📨 {} nowych wiadomości", added)));
}

// ---- bubbles -----------------------------------------------------------------------------

MessageBubble* ChatView::add_bubble(const Json& record, int index, bool highlighted) {
  // Inserting the id is also the duplicate test. An index of -1 appends the bubble at the end.
  if (!known_ids_.insert(chat::direct_message_id(record)).second) return nullptr;
  auto* bubble = new MessageBubble(
      bubble_box_,
      {.text = qt_text(chat::field_text(record, "content")),
       .time = qt_text(chat::display_timestamp(chat::field_text(record, "timestamp"))),
       .own = own(record)});
  bubble_column_->insertWidget(index, bubble);
  if (highlighted) bubble->set_highlighted(true);
  return bubble;
}

// The bubble has no server id yet, so it enters neither known_ids_ nor messages_. Its time comes
// from the local clock until the server's record is adopted.
MessageBubble* ChatView::add_local_bubble(const QString& text) {
  auto* bubble = new MessageBubble(
      bubble_box_, {.text = text, .time = qt_text(chat::display_timestamp(iso_now())), .own = true});
  bubble_column_->addWidget(bubble);
  hide_notices();
  highlight_briefly(bubble);
  return bubble;
}

void ChatView::highlight_briefly(MessageBubble* bubble) {
  bubble->set_highlighted(true);
  // A reload may delete the bubble before the delay is over; the QPointer is null then.
  post(guard_.guard(), [bubble = QPointer<MessageBubble>(bubble)] {
    if (bubble) bubble->set_highlighted(false);
  }, NEW_MESSAGE_HIGHLIGHT_DELAY_MS);
}

// Matching goes by text, as a local send has no id. If "OK" was sent twice, the first record takes
// the first entry and erases it, leaving the second for the next record. Bubbles marked unsent are
// passed over.
bool ChatView::adopt_local_send(const Json& record) {
  if (!own(record)) return false;
  const std::string content = chat::field_text(record, "content");
  const auto found = std::find_if(local_sends_.begin(), local_sends_.end(), [&](const LocalSend& sent) {
    return sent.bubble && !sent.bubble->unsent() && sent.text == content;
  });
  if (found == local_sends_.end()) return false;
  found->bubble->set_time(qt_text(chat::display_timestamp(chat::field_text(record, "timestamp"))));
  known_ids_.insert(chat::direct_message_id(record));
  messages_.push_back(record);
  local_sends_.erase(found);
  return true;
}

void ChatView::remove_bubbles() {
  // bubbles() returns a separate list, so taking widgets out of the layout doesn't disturb the
  // loop. Deleting at once also nulls the QPointers that others hold to them.
  for (MessageBubble* bubble : bubbles()) {
    bubble_column_->removeWidget(bubble);
    delete bubble;
  }
  known_ids_.clear();
  local_sends_.clear();
}

void ChatView::show_placeholder(const QString& text, const std::string& color) {
  empty_notice_->hide();
  placeholder_->setText(text);
  placeholder_->set_label_style({.font_size = 12, .text_color = std::string(COLORS[color])});
  placeholder_->setWordWrap(true);
  placeholder_->show();
}

void ChatView::show_empty_conversation() {
  placeholder_->hide();
  empty_notice_->show();
}

void ChatView::hide_notices() {
  placeholder_->hide();
  empty_notice_->hide();
}

void ChatView::scroll_to_bottom() { area_->scroll_to_bottom(); }

bool ChatView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_->viewport() && event->type() == QEvent::Wheel &&
      static_cast<QWheelEvent*>(event)->angleDelta().y() > 0) {
    const QScrollBar* bar = area_->verticalScrollBar();
    // Maximum plus page step is the full content height. With 1800 + 600 = 2400, turning the wheel
    // up loads older messages at values up to 240. Content too short to scroll sits at 0 and
    // qualifies too.
    const int content = bar->maximum() + bar->pageStep();
    if (bar->value() <= content * TOP_PART) load_more_messages();
  }
  // The event is passed on, so the wheel still scrolls as usual.
  return QWidget::eventFilter(watched, event);
}

// ---- sending -----------------------------------------------------------------------------

void ChatView::send_message() {
  const QString text = qt_text(trim(input_->entry()->text().toStdString()));
  if (text.isEmpty()) return;
  input_->entry()->clear();
  input_->set_sending(true);
  QPointer<MessageBubble> bubble = add_local_bubble(text);
  local_sends_.push_back({bubble, text.toStdString()});
  // The button returns after a fixed delay, whether or not the server has answered. Several sends
  // can thus be under way, which is why each closure carries its own bubble and text.
  post(guard_.guard(), [this] { input_->set_sending(false); }, SEND_BUTTON_RESET_DELAY_MS);
  post(guard_.guard(), [this] { scroll_to_bottom(); }, SCROLL_DELAY_MS);
  tasks_.spawn([social = &social_, name = friend_name_, content = text.toStdString(), bubble,
                text, guard = guard_.guard(), this] {
    const auto [ok, message] = social->send_message(name, content);
    post(guard, [this, ok, message, bubble, text] { on_sent(ok, message, bubble, text); });
  });
}

// The bubble may be gone by now, for example after a clear or reload, hence the test before
// marking it. Marking also keeps adopt_local_send from matching a failed message.
void ChatView::on_sent(bool ok, const std::string& message, QPointer<MessageBubble> bubble,
                       const QString& text) {
  if (ok) {
    post(guard_.guard(), [this] { reload_after_send(); }, RELOAD_AFTER_SEND_MS);
    return;
  }
  update_status(qt_text("❌ Błąd: " + message));
  if (bubble) bubble->mark_unsent();
  input_->restore_text(text);
}

void ChatView::reload_after_send() {
  // The newest page again, whose copy of the message replaces the one shown at once; a load
  // running now would drop it, so it waits for its turn.
  if (loading_ || loading_new_) {
    // Tries again every 500 ms until both flags are down.
    post(guard_.guard(), [this] { reload_after_send(); }, RELOAD_AFTER_SEND_MS);
    return;
  }
  load_messages();
}

// ---- windows and the rest ----------------------------------------------------------------

void ChatView::show_emoji_picker() {
  open_emoji_picker(this, EMOJI_LIST, EMOJI_COLUMNS, input_->entry());
}

void ChatView::show_quick_replies() {
  open_quick_replies(this, QUICK_REPLIES, [this](const QString& reply) {
    // The reply goes through the text box, replacing what stood there, so send_message handles it
    // like typed text.
    input_->entry()->setText(reply);
    send_message();
  });
}

void ChatView::clear_chat_dialog() {
  if (!ask_yes_no(this,
                  "Czy na pewno chcesz usunąć wszystkie wiadomości?\nTej operacji nie można cofnąć!",
                  "Wyczyść czat"))
    return;
  // Hidden here only: the server and the local copy keep the conversation.
  cleared_ids_.insert(known_ids_.begin(), known_ids_.end());
  // The limit only moves forward in time. messages_ is kept oldest first, so its last record is
  // the newest one.
  if (!messages_.empty() && (!cleared_up_to_ || chat::earlier(*cleared_up_to_, messages_.back())))
    cleared_up_to_ = messages_.back();
  remove_bubbles();
  messages_.clear();
  more_available_ = false;
  update_load_more();
  show_empty_conversation();
  update_status("🧹 Historia wyczyszczona");
}

void ChatView::update_status(const QString& text) { status_->show_text(text); }

void ChatView::update_online_status(bool is_online) {
  header_->subtitle()->setText(is_online ? "🟢 Online" : "⚫ Offline");
  // Starts from the current style so that only the colour changes.
  LabelStyle style = header_->subtitle()->label_style();
  style.text_color = std::string(COLORS[is_online ? "success" : "text_muted"]);
  header_->subtitle()->set_label_style(style);
}

void ChatView::destroy() {
  polling_active_ = false;
  hide();
  // Deletion waits for the event loop, so a click handler of the page's own widgets can lead here
  // and still return.
  deleteLater();
}

}  // namespace zorvex::ui
