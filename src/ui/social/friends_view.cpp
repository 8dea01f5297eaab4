/*
 * Builds a page of four tabs and keeps its lists in step with the server. A load asks its gate for
 * permission, sends the request through run to a worker, and back in the view stores the answer in
 * a cache, redraws the cards from it and closes the gate, which may ask for another round. User
 * actions take the same road through run and, on success, start the loads whose lists they
 * changed. A self-renewing timer reloads the selected tab, and the friend list alone is also
 * filtered by the search text and drawn in batches. Widgets are touched in the view's own methods
 * and in the answers, not in the work handed to run.
 */
#include "ui/social/friends_view.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "core/task_group.h"
#include "core/text.h"
#include "social/group_chat_manager.h"
#include "social/social_manager.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/social/friend_cards.h"
#include "ui/social/friends_texts.h"
#include "ui/social/group_invite_dialog.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace zorvex {
namespace {

using social_views::EmptyState;

constexpr int HEADER_HEIGHT = 80;
constexpr int HEADER_PADDING = 20;
constexpr int LIST_SPACING = 10;

using ui::color;
QString q(const std::string& text) { return ui::qt_text(text); }

// Takes every widget out of the layout and destroys it once control returns to the event loop,
// so a card's own button may clear the list it stands in.
void clear_column(QVBoxLayout* column) {
  // takeAt passes ownership of the layout item to the caller and returns null once the layout is
  // empty. Deleting the item does not delete its widget, so the two are released separately.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // The widget lives on until the event loop deletes it, so it is hidden now to keep it from
      // showing among the new cards.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

ui::ThemedLabel* section_heading(QWidget* parent, const QString& text) {
  return new ui::ThemedLabel(parent, text, {.font_size = 16, .bold = true});
}

// A JSON string is taken as plain text, because dump() would put quotes around it; any other value
// is shown as its JSON.
QString message_of(const nlohmann::ordered_json& message) {
  return q(message.is_string() ? message.get<std::string>() : message.dump());
}

}  // namespace

// The order is the order of the tabs, and poll compares a tab's text with these entries to decide
// what to reload. Changing a tab's text elsewhere would send poll to the friends branch.
const QStringList FriendsView::TAB_NAMES = {"👥 Znajomi", "📨 Zaproszenia", "👥 Grupy",
                                            "➕ Dodaj znajomego"};

// The header has to be built before the first load_friends, which writes to status_ straight away.
// Likewise each list's widgets are made before its load is called, and the groups tab must exist
// before load_groups and load_group_invites, which return at once while their boxes are null.
FriendsView::FriendsView(QWidget* parent, Services services, Callbacks callbacks)
    : QWidget(parent),
      group_manager(services.group_manager),
      services_(std::move(services)),
      callbacks_(std::move(callbacks)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(build_header());

  tabs_ = new QTabWidget(this);
  tabs_->setStyleSheet(
      QString("QTabWidget::pane { border: none; }"
              "QTabBar::tab { background: %1; color: %2; padding: 8px 16px; margin-right: 4px;"
              " border-radius: 8px; }"
              "QTabBar::tab:selected { background: %3; color: black; }")
          .arg(q(color("bg_secondary")), q(color("text")), q(color("accent"))));
  column->addWidget(tabs_, 1);

  friends_list_ = new ui::ScrollColumn(tabs_);
  friends_list_->column()->setSpacing(LIST_SPACING);
  tabs_->addTab(friends_list_, TAB_NAMES[0]);
  load_friends();
  pending_list_ = new ui::ScrollColumn(tabs_);
  pending_list_->column()->setSpacing(LIST_SPACING);
  tabs_->addTab(pending_list_, TAB_NAMES[1]);
  load_pending();
  tabs_->addTab(build_groups_tab(), TAB_NAMES[2]);
  load_groups();
  load_group_invites();
  tabs_->addTab(build_add_tab(), TAB_NAMES[3]);

  services_.social.start();
  schedule_poll();
  console::line("✅ FriendsView zoptymalizowany - polling co 5s");
}

// Requests may still be running at this point. Their work holds pointers to the managers and
// copies of the arguments rather than the view, and their answers are posted through the guard.
FriendsView::~FriendsView() { services_.social.stop(); }

// An unset callback, a missing name and an empty name all come out as nothing, so callers have a
// single signed-out case to test.
std::optional<std::string> FriendsView::me() const {
  auto name = services_.username ? services_.username() : std::nullopt;
  if (name && name->empty()) return std::nullopt;
  return name;
}

// Takes "friends", "pending" or "groups"; any other text reads the gate of the group invitations.
bool FriendsView::loading(std::string_view list) const {
  if (list == "friends") return friends_gate_.loading();
  if (list == "pending") return pending_gate_.loading();
  if (list == "groups") return groups_gate_.loading();
  return group_invites_gate_.loading();
}

// Runs `work` on a worker and hands `done` its result or the text of its exception. `work` must
// return a value, since the result is kept in an optional, and must not touch the view, which may
// be gone by then. Both callables are invoked from non-mutable lambdas, so they cannot be mutable
// themselves. `done` may use the view, because it is posted under the guard taken here before the
// work starts.
template <typename Work, typename Done>
void FriendsView::run(Work work, Done done) {
  services_.tasks.spawn([work = std::move(work), done = std::move(done), guard = guard_.guard()] {
    Outcome<decltype(work())> outcome;
    try {
      outcome.value = work();
    } catch (const std::exception& e) {
      outcome.error = e.what();
    }
    // The outcome is copied into the posted call, as this worker's local is gone by the time the
    // call runs.
    ui::post(guard, [done, outcome] { done(outcome); });
  });
}

QWidget* FriendsView::build_header() {
  auto* header = new ui::ThemedFrame(this, {.fill = color("bg_secondary")});
  header->setFixedHeight(HEADER_HEIGHT);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(HEADER_PADDING, 0, HEADER_PADDING, 0);
  row->addWidget(new ui::ThemedLabel(header, "👥 Znajomi", {.font_size = 28, .bold = true}));
  counter_ = new ui::ThemedLabel(header, QString(),
                                 {.font_size = 12, .text_color = color("text_muted")});
  row->addWidget(counter_);
  // 11 points: at the entries' usual 13 the placeholder is cut in the 200 pixels.
  search_box_ = new ui::ThemedEntry(header, "🔍 Szukaj znajomych...",
                                    {.width = 200, .height = 35, .font_size = 11});
  // textChanged also fires when code changes the text, so clearing the box from code restores the
  // full list too.
  connect(search_box_, &QLineEdit::textChanged, this, [this] { on_search_typed(); });
  row->addWidget(search_box_);
  row->addStretch(1);
  status_ = new ui::ThemedLabel(header, QString(), {.font_size = 11});
  row->addWidget(status_);
  auto* refresh = new ui::ThemedButton(header, "🔄", {.width = 45, .height = 45});
  connect(refresh, &QPushButton::clicked, this, [this] { refresh_all(); });
  row->addWidget(refresh);
  return header;
}

QWidget* FriendsView::build_add_tab() {
  auto* page = new QWidget(tabs_);
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  column->addWidget(new ui::ThemedLabel(page, "➕ Dodaj nowego znajomego",
                                        {.font_size = 24, .bold = true}),
                    0, Qt::AlignHCenter);
  add_name_box_ =
      new ui::ThemedEntry(page, "Nazwa użytkownika", {.width = 350, .height = 50, .font_size = 14});
  // Enter and the button below share send_request, so both get the same checks.
  connect(add_name_box_, &QLineEdit::returnPressed, this, [this] { send_request(); });
  column->addWidget(add_name_box_, 0, Qt::AlignHCenter);
  add_error_ = new ui::ThemedLabel(
      page, QString(), {.font_size = 12, .text_color = color("danger"), .wrap_width = 400});
  column->addWidget(add_error_, 0, Qt::AlignHCenter);
  auto* send = new ui::ThemedButton(page, "✉️ Wyślij zaproszenie",
                                    {.fill = color("success"),
                                     .text_color = "white",
                                     .width = 350,
                                     .height = 50,
                                     .font_size = 14,
                                     .bold = true});
  connect(send, &QPushButton::clicked, this, [this] { send_request(); });
  column->addWidget(send, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return page;
}

QWidget* FriendsView::build_groups_tab() {
  auto* scroll = new ui::ScrollColumn(tabs_);
  QWidget* content = scroll->content();
  QVBoxLayout* column = scroll->column();
  column->setSpacing(LIST_SPACING);

  auto* create = new ui::ThemedFrame(content, {.fill = color("card"), .corner_radius = 12});
  auto* form = new QVBoxLayout(create);
  form->addWidget(
      new ui::ThemedLabel(create, "➕ Utwórz nową grupę", {.font_size = 14, .bold = true}));
  form->addWidget(new ui::ThemedLabel(
      create,
      QString("Maksymalnie %1 grupy na użytkownika").arg(GroupChatManager::MAX_GROUPS_PER_USER),
      {.font_size = 11, .text_color = color("text_muted")}));
  auto* row = new QHBoxLayout();
  group_name_box_ =
      new ui::ThemedEntry(create, "Nazwa grupy (min. 3 znaki)", {.width = 300, .height = 35});
  connect(group_name_box_, &QLineEdit::returnPressed, this, [this] { create_group(); });
  row->addWidget(group_name_box_);
  auto* create_button =
      new ui::ThemedButton(create, "Utwórz grupę", {.fill = color("success"), .text_color = "white"});
  connect(create_button, &QPushButton::clicked, this, [this] { create_group(); });
  row->addWidget(create_button);
  row->addStretch(1);
  form->addLayout(row);
  column->addWidget(create);

  column->addWidget(section_heading(content, "📋 Twoje grupy"));
  // The groups and the group invitations each get a box with a column of its own inside the shared
  // scroll area. clear_column can then empty one of them without taking the form, the headings or
  // the other list with it.
  groups_box_ = new QWidget(content);
  groups_column_ = new QVBoxLayout(groups_box_);
  groups_column_->setContentsMargins(0, 0, 0, 0);
  groups_column_->setSpacing(LIST_SPACING);
  column->addWidget(groups_box_);

  column->addWidget(section_heading(content, "📨 Zaproszenia do grup"));
  group_invites_box_ = new QWidget(content);
  group_invites_column_ = new QVBoxLayout(group_invites_box_);
  group_invites_column_->setContentsMargins(0, 0, 0, 0);
  group_invites_column_->setSpacing(LIST_SPACING);
  column->addWidget(group_invites_box_);
  return scroll;
}

void FriendsView::set_status(const QString& text, bool error) {
  status_->setText(text);
  status_is_error_ = error;
  status_->set_label_style(
      {.font_size = 11, .text_color = color(error ? "danger" : "text_secondary")});
  // An error stays until another status replaces it, and an empty text has nothing to clear, so
  // neither starts a timer.
  if (error || text.isEmpty()) return;
  ui::post(
      guard_.guard(), [this] {
        // The flag is read when the timer fires, not when it was set, so an error that arrived
        // during the delay is not wiped by an earlier message's timer.
        if (!status_is_error_) status_->clear();
      },
      STATUS_CLEAR_DELAY);
}

// Each run posts the next one after poll returns, so a single call keeps polling going for the
// life of the view. A second call would start a second chain and double the rate.
void FriendsView::schedule_poll() {
  ui::post(
      guard_.guard(), [this] {
        poll();
        schedule_poll();
      },
      POLL_INTERVAL);
}

void FriendsView::poll() {
  // An exception that escaped here would skip the schedule_poll that follows in the timer's call,
  // and polling would end. It is logged instead.
  try {
    const int index = tabs_->currentIndex();
    // With no tab selected the index is -1, and the friends tab is assumed.
    const QString tab = index >= 0 ? tabs_->tabText(index) : TAB_NAMES[0];
    if (tab == TAB_NAMES[1]) {
      load_pending();
    } else if (tab == TAB_NAMES[2]) {
      load_groups();
      load_group_invites();
    } else if (tab != TAB_NAMES[3]) {
      // This is not a request every time: load_friends redraws from a non-empty cache younger than
      // CACHE_TTL. With an answer stored at 0 s, a poll at 25 s redraws and one at 30 s asks the
      // server. The add tab has nothing to reload and falls through.
      load_friends();
    }
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd pollingu FriendsView: {}", e.what());
  }
}

void FriendsView::on_search_typed() {
  // The query is stored at once and just the redraw is delayed, so a load that ends in between
  // already filters by the new text.
  search_query_ = search_box_->text();
  search_debouncer_.debounce(guard_.guard(), [this] {
    redraw_friends();
    update_counter();
  });
}

// An unforced call is served from the cache if it is fresh and not empty. An empty list does not
// count as cached, so a user without friends causes a request on each call that the gate lets
// through.
void FriendsView::load_friends(bool force_refresh) {
  const bool fresh = friends_fetched_ &&
                     services_.clock->monotonic_now() - *friends_fetched_ < CACHE_TTL;
  if (!force_refresh && !friends_cache_.empty() && fresh) {
    redraw_friends();
    update_counter();
    return;
  }
  if (!friends_gate_.begin(force_refresh)) return;
  set_status("🔄 Ładowanie znajomych...");
  // The capture is the address of the manager itself, not of the reference inside services_, so it
  // does not depend on the view staying alive.
  run([social = &services_.social] { return social->get_friends(true); },
      [this](const Outcome<std::vector<Json>>& outcome) {
        if (outcome.value) {
          friends_cache_ = *outcome.value;
          // The age counts from the arrival of a good answer. A failure leaves the cache, its time
          // and the drawn cards as they were, so the next unforced load after expiry tries again.
          friends_fetched_ = services_.clock->monotonic_now();
          redraw_friends();
          update_counter();
          set_status("✅ Załadowano");
        } else {
          console::print("❌ Błąd ładowania znajomych: {}", outcome.error);
          set_status(q("❌ Błąd: " + outcome.error), true);
        }
        // Reached after success and failure alike, so the gate opened by begin is closed in both
        // cases. If end() returns a value, another load is due, and the value is its force flag.
        if (const auto again = friends_gate_.end()) load_friends(*again);
      });
}

void FriendsView::redraw_friends() {
  // Raising the number first makes batches still waiting from the previous redraw give up, because
  // they carry the old one.
  ++friend_batches_;
  friends_list_->clear();
  const std::vector<Json> filtered =
      social_views::filter_friends(friends_cache_, search_query_.toStdString());
  // 120 matches leave the first 50 here, and 12 leave all 12. The vector is a member because later
  // batches read it after this method has returned.
  shown_friends_.assign(filtered.begin(),
                        filtered.begin() + std::min(filtered.size(), MAX_VISIBLE_FRIENDS));
  // This covers both an empty friend list and a search without a match.
  if (shown_friends_.empty()) {
    friends_list_->column()->addWidget(social_views::empty_state(
        friends_list_->content(),
        {"👻", "Brak znajomych", "Dodaj znajomych aby z nimi rozmawiać!"}));
    return;
  }
  build_friend_batch(friend_batches_, 0);
}

// Adds the cards from `start` on and posts the rest as a further batch, so a long list does not
// hold up the event loop. With 23 friends, cards 0 to 9 come at once, 10 to 19 after 50 ms and 20
// to 22 after another 50 ms.
void FriendsView::build_friend_batch(std::uint64_t generation, std::size_t start) {
  // After a newer redraw shown_friends_ holds other records and the list has been cleared, so
  // going on from the old position would add cards twice.
  if (generation != friend_batches_) return;
  const std::size_t end = std::min(shown_friends_.size(), start + CARDS_PER_BATCH);
  const social_views::FriendCardActions actions{
      .chat =
          [this](const std::string& name) {
            if (callbacks_.on_chat_open) callbacks_.on_chat_open(name);
          },
      .remove = [this](const std::string& name) { remove_friend(name); }};
  for (std::size_t i = start; i < end; ++i)
    friends_list_->column()->addWidget(
        social_views::friend_card(friends_list_->content(), shown_friends_[i], actions));
  if (end < shown_friends_.size())
    ui::post(
        guard_.guard(), [this, generation, end] { build_friend_batch(generation, end); },
        BATCH_INTERVAL);
}

// Call it after redraw_friends, which sets shown_friends_; before that the count would belong to
// the previous query. The query is trimmed as in filter_friends, so spaces alone count as no
// search. The shown number is at most MAX_VISIBLE_FRIENDS, even if more records match.
void FriendsView::update_counter() {
  const std::string query(trim(search_query_.toStdString()));
  counter_->setText(q(social_views::friend_counter_text(shown_friends_.size(),
                                                        friends_cache_.size(), query)));
}

// There is no age check as in load_friends: every call that passes the gate asks the social
// client, and the force flag goes to the gate alone. A failure is logged and the cards stay.
void FriendsView::load_pending(bool force_refresh) {
  if (!pending_gate_.begin(force_refresh)) return;
  run([social = &services_.social] { return social->get_pending_invites(); },
      [this](const Outcome<std::vector<Json>>& outcome) {
        if (outcome.value) {
          pending_cache_ = *outcome.value;
          redraw_pending(pending_cache_);
        } else {
          console::print("❌ Błąd ładowania zaproszeń: {}", outcome.error);
        }
        if (const auto again = pending_gate_.end()) load_pending(*again);
      });
}

void FriendsView::redraw_pending(const std::vector<Json>& invites) {
  pending_list_->clear();
  if (invites.empty()) {
    pending_list_->column()->addWidget(social_views::empty_state(
        pending_list_->content(),
        {"📭", "Brak zaproszeń", "Gdy ktoś wyśle Ci zaproszenie, pojawi się tutaj!"}));
    return;
  }
  const social_views::InviteCardActions actions{
      .respond = [this](const std::string& from, bool accept) { respond(from, accept); }};
  for (const Json& invite : invites)
    pending_list_->column()->addWidget(
        social_views::invite_card(pending_list_->content(), invite, actions));
}

void FriendsView::respond(const std::string& from_user, bool accept) {
  run([social = &services_.social, from_user, accept] {
        return social->respond_invite(from_user, accept);
      },
      [this](const Outcome<bool>& outcome) {
        // An exception leaves the value empty, so it is treated like a false answer and nothing is
        // reloaded.
        if (!outcome.value.value_or(false)) return;
        load_pending(true);
        // Forced, because a friend list younger than CACHE_TTL would otherwise be redrawn from the
        // cache without the accepted friend.
        load_friends(true);
        ui::show_info(this, "Zaproszenie obsłużone!");
      });
}

void FriendsView::remove_friend(const std::string& friend_name) {
  if (!ui::ask_yes_no(this, q("Czy na pewno usunąć " + friend_name + " ze znajomych?"))) return;
  // The name is copied into both lambdas, since they run after this method and its reference
  // argument are gone.
  run([social = &services_.social, friend_name] { return social->remove_friend(friend_name); },
      [this, friend_name](const Outcome<bool>& outcome) {
        if (!outcome.value.value_or(false)) return;
        load_friends(true);
        ui::show_info(this, q("Usunięto " + friend_name + " ze znajomych"));
      });
}

// The trimmed name is checked and sent, while the text as typed is kept for the success message. A
// local refusal ends here without a request. Otherwise there are three endings: accepted, refused
// with a JSON answer, or failed with an exception; the last two leave the text in the box to be
// corrected.
void FriendsView::send_request() {
  const QString typed = add_name_box_->text();
  const std::string name(trim(typed.toStdString()));
  if (const auto refusal = social_views::add_friend_refusal(name, me())) {
    add_error_->setText(q(*refusal));
    return;
  }
  add_error_->clear();
  add_name_box_->setEnabled(false);
  run([social = &services_.social, name] { return social->add_friend(name); },
      [this, typed](const Outcome<std::pair<bool, Json>>& outcome) {
        // Comes before the outcome is looked at, so the box is usable again after a failure too.
        add_name_box_->setEnabled(true);
        if (outcome.value && outcome.value->first) {
          ui::show_info(this, "Zaproszenie do " + typed + " zostało wysłane!");
          add_name_box_->clear();
          add_error_->clear();
          return;
        }
        add_error_->setText(outcome.value
                                ? q(social_views::add_friend_error_text(outcome.value->second))
                                : q(outcome.error));
      });
}

void FriendsView::show_groups_signed_out() {
  clear_column(groups_column_);
  groups_column_->addWidget(social_views::empty_state(
      groups_box_, {"👥", "Zaloguj się", "Zaloguj się aby zobaczyć grupy"}));
}

// Without a signed-in user the list is replaced by a prompt and the gate is not touched. Otherwise
// the force flag goes both to the gate and to the manager's get_user_groups.
void FriendsView::load_groups(bool force_refresh) {
  if (groups_box_ == nullptr) return;
  const auto user = me();
  if (!user) {
    show_groups_signed_out();
    return;
  }
  if (!groups_gate_.begin(force_refresh)) return;
  run(
      [groups = &group_manager, user = *user, force_refresh] {
        // Whether the user may invite is read here with the list, so drawing the cards asks
        // nothing of the server.
        std::vector<GroupEntry> entries;
        for (Json& group : groups->get_user_groups(user, force_refresh)) {
          // The id must be read before the record is moved into its entry below. A group without a
          // usable id is marked as not administered, without asking the manager.
          const std::string id = social_views::id_text(group, "id");
          const bool admin = !id.empty() && groups->is_admin(id, user);
          entries.push_back({std::move(group), admin});
        }
        return entries;
      },
      [this](const Outcome<std::vector<GroupEntry>>& outcome) {
        if (outcome.value) {
          groups_cache_ = *outcome.value;
          redraw_groups(groups_cache_);
        } else {
          console::print("❌ Błąd ładowania grup: {}", outcome.error);
        }
        if (const auto again = groups_gate_.end()) load_groups(*again);
      });
}

void FriendsView::redraw_groups(const std::vector<GroupEntry>& groups) {
  clear_column(groups_column_);
  if (groups.empty()) {
    groups_column_->addWidget(social_views::empty_state(
        groups_box_, {"👥", "Nie jesteś w żadnej grupie",
                      "Utwórz nową grupę lub dołącz do istniejącej!"}));
    return;
  }
  // The name is read when the cards are drawn, and signing out since the request started gives an
  // empty one.
  const std::string user = me().value_or("");
  const social_views::GroupCardActions actions{
      .open = [this](const std::string& id, const std::string& name) { open_group(id, name); },
      .invite = [this](const std::string& id,
                       const std::string& name) { show_invite_dialog(id, name); },
      .leave = [this](const std::string& id, const std::string& name) { leave_group(id, name); }};
  for (const GroupEntry& entry : groups)
    groups_column_->addWidget(
        social_views::group_card(groups_box_, entry.group, entry.admin, user, actions));
}

void FriendsView::load_group_invites(bool force_refresh) {
  if (group_invites_box_ == nullptr) return;
  const auto user = me();
  if (!user) return;
  if (!group_invites_gate_.begin(force_refresh)) return;
  run([groups = &group_manager, user = *user] { return groups->get_pending_invites(user); },
      [this](const Outcome<std::vector<Json>>& outcome) {
        if (outcome.value) {
          group_invites_cache_ = *outcome.value;
          redraw_group_invites(group_invites_cache_);
        } else {
          console::print("❌ Błąd ładowania zaproszeń do grup: {}", outcome.error);
        }
        if (const auto again = group_invites_gate_.end()) load_group_invites(*again);
      });
}

void FriendsView::redraw_group_invites(const std::vector<Json>& invites) {
  clear_column(group_invites_column_);
  if (invites.empty()) {
    group_invites_column_->addWidget(new ui::ThemedLabel(
        group_invites_box_, "Brak zaproszeń do grup",
        {.font_size = 12, .text_color = color("text_muted")}));
    return;
  }
  const social_views::GroupInviteCardActions actions{
      .accept = [this](const std::string& id,
                       const std::string& name) { accept_group_invite(id, name); },
      .reject = [this](const std::string& id) { reject_group_invite(id); }};
  for (const Json& invite : invites)
    group_invites_column_->addWidget(
        social_views::group_invite_card(group_invites_box_, invite, actions));
}

// Just an empty name is turned down here; the three-character minimum in the box's hint is not
// tested, and a refusal from the manager is shown through message_of. The name stays in the box
// unless the group was created.
void FriendsView::create_group() {
  const std::string name(trim(group_name_box_->text().toStdString()));
  if (name.empty()) {
    ui::show_warning(this, "Podaj nazwę grupy");
    return;
  }
  const auto user = me();
  if (!user) {
    ui::show_error(this, "Musisz być zalogowany");
    return;
  }
  group_name_box_->setEnabled(false);
  run([groups = &group_manager, user = *user, name] { return groups->create_group(user, name); },
      [this](const Outcome<std::pair<bool, Json>>& outcome) {
        group_name_box_->setEnabled(true);
        if (outcome.value && outcome.value->first) {
          ui::show_info(this, "✅ Utworzono grupę!");
          group_name_box_->clear();
          // The force flag reaches the manager as well, which asks it for a refreshed list that
          // should include the new group.
          load_groups(true);
          load_group_invites();
          return;
        }
        ui::show_error(this, outcome.value ? message_of(outcome.value->second) : q(outcome.error));
      });
}

void FriendsView::open_group(const std::string& id, const std::string& name) {
  if (callbacks_.open_group_chat) {
    callbacks_.open_group_chat(id, name);
    return;
  }
  ui::show_info(this, q("Otwieranie czatu: " + name), "Info");
}

void FriendsView::accept_group_invite(const std::string& id, const std::string& name) {
  const auto user = me();
  if (!user) return;
  // The id and user identify the invitation for the manager; the name serves the message alone.
  run([groups = &group_manager, id, user = *user] { return groups->accept_invite(id, user); },
      [this, name](const Outcome<std::pair<bool, std::string>>& outcome) {
        if (outcome.value && outcome.value->first) {
          ui::show_info(this, q("✅ Dołączono do " + name));
          load_groups(true);
          load_group_invites();
          return;
        }
        // With a value present, `second` is the manager's own message; without one, the request
        // threw and the exception's text is shown.
        ui::show_error(this, q(outcome.value ? outcome.value->second : outcome.error));
      });
}

void FriendsView::reject_group_invite(const std::string& id) {
  const auto user = me();
  if (!user) return;
  run([groups = &group_manager, id, user = *user] { return groups->reject_invite(id, user); },
      [this](const Outcome<bool>& outcome) {
        // A false answer or an exception leaves the invitation's card in place.
        if (outcome.value.value_or(false)) load_group_invites();
      });
}

void FriendsView::leave_group(const std::string& id, const std::string& name) {
  const auto user = me();
  // The sign-in test comes before the question, so nobody is asked to confirm something that
  // cannot be sent. The request then uses the name read here, even if it changes while the
  // question is open.
  if (!user) return;
  if (!ui::ask_yes_no(this, q("Czy na pewno opuścić grupę '" + name + "'?"))) return;
  run([groups = &group_manager, id, user = *user] { return groups->leave_group(id, user); },
      [this](const Outcome<std::pair<bool, std::string>>& outcome) {
        if (outcome.value && outcome.value->first) {
          ui::show_info(this, q(outcome.value->second));
          load_groups(true);
          return;
        }
        ui::show_error(this, q(outcome.value ? outcome.value->second : outcome.error));
      });
}

void FriendsView::show_invite_dialog(const std::string& group_id, const std::string& group_name) {
  const auto user = me();
  if (!user) return;
  // show() returns at once and the dialog stays open after this method, so it cannot be a local
  // object. Its on_sent callback uses the view, so it must not be called once the view is gone.
  auto* dialog = new social_views::GroupInviteDialog(
      this, group_id, group_name,
      {.groups = group_manager,
       .tasks = services_.tasks,
       .me = *user,
       .on_sent = [this] { load_group_invites(); }});
  dialog->show();
}

void FriendsView::refresh_all() {
  set_status("🔄 Odświeżanie...");
  run(
      [social = &services_.social] {
        social->refresh();
        return true;
      },
      [this](const Outcome<bool>&) {
        const auto guard = guard_.guard();
        // The loads start at 0, 100, 200 and 300 ms and the closing status follows at 400 ms,
        // which spreads the requests out instead of sending them all at once. They are forced, so
        // the friend list does not answer from its cache.
        ui::post(guard, [this] { load_friends(true); });
        ui::post(guard, [this] { load_pending(true); }, REFRESH_STAGGER);
        ui::post(guard, [this] { load_groups(true); }, 2 * REFRESH_STAGGER);
        ui::post(guard, [this] { load_group_invites(true); }, 3 * REFRESH_STAGGER);
        ui::post(guard, [this] { set_status("✅ Odświeżono"); }, 4 * REFRESH_STAGGER);
      });
}

}  // namespace zorvex
