/*
 * Turns JSON records of friends, invitations and groups into card widgets, plus a block for empty
 * lists. Each card is a frame with one horizontal row: texts on the left, taking the spare width,
 * and buttons on the right. Click handlers hold copies of their callback and of the names or ids
 * they pass, so the record and the actions struct may go once the card is built. Widgets are
 * created with a parent, which owns them under Qt's rules.
 */
#include "ui/social/friend_cards.h"

#include "social/group_chat_manager.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/social/friends_texts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex::social_views {
namespace {

constexpr int CARD_PADDING = 12;
constexpr int FRIEND_CARD_HEIGHT = 90;
constexpr int STATUS_DOT = 14;

using ui::color;

// The outline is a colour key, not a colour; it is looked up here together with the fill.
ui::ThemedFrame* card_frame(QWidget* parent, int radius, std::string_view outline) {
  auto* frame = new ui::ThemedFrame(parent, {.fill = color("card"),
                                             .corner_radius = radius,
                                             .border_width = 1,
                                             .border_color = color(outline)});
  return frame;
}

// Creating the layout with the frame as parent installs it there, so call this once per frame.
QHBoxLayout* card_row(QWidget* frame) {
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(CARD_PADDING, CARD_PADDING, CARD_PADDING, CARD_PADDING);
  return row;
}

// The button is both sender and context of the connection, so the action goes away with it. The
// cards' actions call their callbacks without a check, and an empty std::function throws when
// called, so each callback a card can use must be set.
ui::ThemedButton* button(QWidget* parent, const QString& text, ui::ButtonStyle style,
                         std::function<void()> action) {
  auto* b = new ui::ThemedButton(parent, text, std::move(style));
  QObject::connect(b, &QPushButton::clicked, b, std::move(action));
  return b;
}

// Sets no hover colour, so the default of ButtonStyle applies to these buttons.
ui::ButtonStyle filled(std::string_view fill, int width, int height) {
  return {.fill = color(fill), .text_color = "white", .width = width, .height = height};
}

ui::LabelStyle muted(int size, std::string_view key = "text_muted") {
  return {.font_size = size, .text_color = color(key)};
}

QString q(const std::string& text) { return ui::qt_text(text); }

// A missing count, or one that isn't an integer, gives 0: the text "5" and the number 2.5 both
// count as 0. The card can then still be drawn.
long long member_count(const Json& group) {
  const auto found = group.find("memberCount");
  return found != group.end() && found->is_number_integer() ? found->get<long long>() : 0;
}

}  // namespace

QWidget* empty_state(QWidget* parent, const EmptyState& state) {
  auto* block = new QWidget(parent);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(20, 40, 20, 40);
  // The pairs are laid out from top to bottom in list order, with the font shrinking from 60 to 16
  // to 12.
  for (auto [text, style] : {std::pair{state.emoji, ui::LabelStyle{.font_size = 60}},
                             std::pair{state.title, ui::LabelStyle{.font_size = 16, .bold = true,
                                                                   .text_color = color("text_muted")}},
                             std::pair{state.subtitle, muted(12)}}) {
    auto* label = new ui::ThemedLabel(block, text, style);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
  }
  return block;
}

QWidget* friend_card(QWidget* parent, const Json& record, const FriendCardActions& actions) {
  auto* frame = card_frame(parent, 16, "border");
  frame->setFixedHeight(FRIEND_CARD_HEIGHT);
  auto* row = card_row(frame);
  const bool online = friend_online(record);
  // The status dot is a label without text: 14 by 14 with a corner radius of 14 / 2 = 7, which
  // rounds it into a circle.
  row->addWidget(new ui::ThemedLabel(frame, QString(),
                                     {.fill = color(online ? "success" : "text_muted"),
                                      .corner_radius = STATUS_DOT / 2,
                                      .width = STATUS_DOT,
                                      .height = STATUS_DOT}));
  auto* texts = new QVBoxLayout();
  // This name is both the card's title and what the buttons hand to the callbacks.
  const std::string name = text_or(record, "username");
  texts->addWidget(new ui::ThemedLabel(frame, q(name), {.font_size = 16, .bold = true}));
  const SeenLine seen = friend_seen_line(record);
  // The colour of this line follows seen.online, while the dot above goes by friend_online.
  texts->addWidget(
      new ui::ThemedLabel(frame, q(seen.text), muted(11, seen.online ? "success" : "text_muted")));
  // The stretch of 1 gives the texts all the spare width and pushes the buttons to the right edge.
  row->addLayout(texts, 1);
  // Captures just the one callback and the name by value, as the references passed to this
  // function may not outlive it.
  row->addWidget(button(frame, "💬", {.text_color = "black", .width = 45, .height = 45},
                        [chat = actions.chat, name] { chat(name); }));
  row->addWidget(button(frame, "🗑️",
                        {.fill = color("bg_secondary"), .hover = color("danger"), .width = 45,
                         .height = 45},
                        [remove = actions.remove, name] { remove(name); }));
  return frame;
}

QWidget* invite_card(QWidget* parent, const Json& record, const InviteCardActions& actions) {
  auto* frame = card_frame(parent, 16, "border");
  auto* row = card_row(frame);
  auto* texts = new QVBoxLayout();
  const std::string from = text_or(record, "from");
  texts->addWidget(new ui::ThemedLabel(frame, q("👤 " + from), {.font_size = 16, .bold = true}));
  // Asks for an empty fallback, so an invitation without a time gets no date line.
  const std::string timestamp = text_or(record, "timestamp", "");
  if (!timestamp.empty())
    texts->addWidget(new ui::ThemedLabel(frame, q("📅 " + invite_date_text(timestamp)), muted(11)));
  row->addLayout(texts, 1);
  // Both buttons share one callback; the flag tells accepting from declining.
  row->addWidget(button(frame, "✅ Akceptuj", filled("success", 120, 40),
                        [respond = actions.respond, from] { respond(from, true); }));
  row->addWidget(button(frame, "❌ Odrzuć", filled("danger", 120, 40),
                        [respond = actions.respond, from] { respond(from, false); }));
  return frame;
}

QWidget* group_card(QWidget* parent, const Json& group, bool user_is_admin, const std::string& me,
                    const GroupCardActions& actions) {
  auto* frame = card_frame(parent, 12, "border");
  auto* row = card_row(frame);
  auto* texts = new QVBoxLayout();
  const std::string name = text_or(group, "name");
  // The callbacks get the id along with the name, since the name is only the text shown on the
  // card.
  const std::string id = id_text(group, "id");
  texts->addWidget(new ui::ThemedLabel(frame, q("👥 " + name), {.font_size = 14, .bold = true}));
  // A group with 3 members shows 3 before the slash and the limit from GroupChatManager after it;
  // one without a usable count shows 0.
  texts->addWidget(new ui::ThemedLabel(
      frame,
      QString("%1/%2 członków").arg(member_count(group)).arg(GroupChatManager::MAX_MEMBERS_PER_GROUP),
      muted(11, "text_secondary")));
  row->addLayout(texts, 1);
  row->addWidget(button(frame, "💬 Otwórz", {.text_color = "black", .width = 100, .height = 32},
                        [open = actions.open, id, name] { open(id, name); }));
  // group_buttons decides from the record, the admin flag and the user's name which of the two
  // optional buttons appear. The open button above doesn't depend on it.
  const GroupButtons shown = group_buttons(group, user_is_admin, me);
  if (shown.invite)
    row->addWidget(button(frame, "➕ Zaproś", filled("success", 100, 32),
                          [invite = actions.invite, id, name] { invite(id, name); }));
  if (shown.leave)
    row->addWidget(button(frame, "🚪 Opuść", filled("danger", 100, 32),
                          [leave = actions.leave, id, name] { leave(id, name); }));
  return frame;
}

QWidget* group_invite_card(QWidget* parent, const Json& invite,
                           const GroupInviteCardActions& actions) {
  // The accent outline sets a pending invitation apart from the group cards, which use the plain
  // border.
  auto* frame = card_frame(parent, 12, "accent");
  auto* row = card_row(frame);
  auto* texts = new QVBoxLayout();
  const std::string name = text_or(invite, "groupName");
  const std::string id = id_text(invite, "groupId");
  texts->addWidget(new ui::ThemedLabel(frame, q("👥 " + name), {.font_size = 14, .bold = true}));
  texts->addWidget(new ui::ThemedLabel(frame, q("Zaprosił: " + text_or(invite, "invitedBy")),
                                       muted(11, "text_secondary")));
  row->addLayout(texts, 1);
  row->addWidget(button(frame, "✅ Dołącz", filled("success", 100, 32),
                        [accept = actions.accept, id, name] { accept(id, name); }));
  // Declining passes only the id, while accepting passes the group's name as well.
  row->addWidget(button(frame, "❌ Odrzuć", filled("danger", 100, 32),
                        [reject = actions.reject, id] { reject(id); }));
  return frame;
}

}  // namespace zorvex::social_views
