/*
 * Hands the poller's pop-ups to the main window's callbacks and builds two modal windows of its
 * own: new messages grouped by friend, and older unread notifications counted by type. Both start
 * from centred_window, fill its column from top to bottom and end with add_buttons and show().
 * Each has a button that leads to the matter, one that marks everything read and one that cancels,
 * and all three close the window. Some handlers call parts_ through this host, so the host has to
 * outlive an open window.
 */
#include "app/notifications/notification_poller_host.h"

#include "core/text.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <map>

namespace zorvex {
namespace {

constexpr std::size_t SHOWN_CHARACTERS = 50;
constexpr std::size_t SHOWN_MESSAGES = 2;
// Goes into the text of the window alone; the rows are not filtered by age here, so the caller has
// to pass old ones.
constexpr int OLD_DAYS = 7;
constexpr int EDGE = 6;
// Where long lines wrap: inside a box, beside its scroll bar.
constexpr int WRAP_WIDTH = 380;
constexpr int GAP = 6;

// A fixed-size modal window centred on the main window, on the background colour.
QDialog* centred_window(QWidget* window, const QString& title, int width, int height) {
  auto* dialog = new QDialog(window);
  dialog->setWindowTitle(title);
  dialog->setModal(true);
  // Closing the window deletes it with its labels, buttons and connections, so nobody has to own
  // the pointer returned here.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFixedSize(width, height);
  // Without a main window the place is left to the platform. Otherwise half of each size is used:
  // a main window at left 100 and 1000 wide puts a 450 wide dialog at 100 + 500 - 225 = 375.
  if (window != nullptr) {
    const QRect frame = window->geometry();
    dialog->move(frame.left() + frame.width() / 2 - width / 2,
                 frame.top() + frame.height() / 2 - height / 2);
  }
  QPalette fill = dialog->palette();
  fill.setColor(QPalette::Window, ui::theme_color("bg"));
  dialog->setPalette(fill);
  dialog->setAutoFillBackground(true);
  // Narrow edges: the size is fixed, and the 18-point titles need nearly all of its width.
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(EDGE, EDGE, EDGE, EDGE);
  column->setSpacing(GAP);
  return dialog;
}

// The window's three buttons in two rows, the long one alone, so that all of them and the
// window's texts fit its fixed height.
void add_buttons(QVBoxLayout& column, QWidget* go, QWidget* read, QWidget* cancel) {
  auto* row = new QHBoxLayout;
  row->setSpacing(GAP);
  row->addWidget(go, 3);
  row->addWidget(cancel, 2);
  column.addLayout(row);
  column.addWidget(read);
}

// The fill "transparent" gives no see-through button: it stands for the secondary background with
// the theme's text colour. Other names are looked up in COLORS and get black text, so they should
// be light enough to read it on.
ui::ThemedButton* action_button(QWidget* parent, const QString& text, std::string_view fill) {
  return new ui::ThemedButton(parent, text,
                              {.fill = std::string(fill == "transparent" ? ui::COLORS["bg_secondary"] : ui::COLORS[fill]),
                               .text_color = fill == "transparent" ? std::string(ui::COLORS["text"]) : "black",
                               .hover = std::string(ui::COLORS["card"]),
                               .height = 36,
                               .font_size = 12,
                               .bold = true});
}

// A type missing from the table is shown under its raw name, so a new kind of notification still
// gets a line in the list.
std::string type_name(const std::string& type) {
  static const std::map<std::string, std::string> NAMES = {
      {"friend_invite", "Zaproszenia do znajomych"},
      {"new_message", "Nowe wiadomości"},
      {"new_game", "Nowe gry"},
      {"game_update", "Aktualizacje gier"}};
  const auto found = NAMES.find(type);
  return found == NAMES.end() ? type : found->second;
}

}  // namespace

void NotificationPollerHost::show_notification_popup(const std::string& title,
                                                     const std::string& message,
                                                     std::optional<std::int64_t> notif_id,
                                                     std::function<void()> on_click) {
  parts_.show_notification_popup(title, message, notif_id, std::move(on_click));
}

void NotificationPollerHost::show_grouped_messages(const std::vector<FriendNotices>& friends,
                                                   std::function<void()> mark_all_read) {
  // Besides sparing the user an empty window, this keeps friends.front() below valid.
  if (friends.empty()) return;
  // Counts messages, not friends: one friend with 3 and another with 1 give "4 wiadomości od 2
  // znajomych".
  std::size_t total = 0;
  for (const auto& one : friends) total += one.notices.size();
  QDialog* window = centred_window(parts_.window, "💬 Nowe wiadomości", 450, 400);
  // The cast relies on centred_window having installed a QVBoxLayout; another kind of layout there
  // would break it without a compiler error.
  auto* column = static_cast<QVBoxLayout*>(window->layout());
  column->addWidget(new ui::ThemedLabel(window, "💬", {.font_size = 50}), 0, Qt::AlignHCenter);
  column->addWidget(new ui::ThemedLabel(window, "Nowe wiadomości od znajomych", {.font_size = 18, .bold = true}),
                    0, Qt::AlignHCenter);
  column->addWidget(new ui::ThemedLabel(window,
                                        ui::qt_text(fmt::format("{} wiadomości od {} znajomych", total, friends.size())),
                                        {.font_size = 13, .text_color = std::string(ui::COLORS["text_secondary"])}),
                    0, Qt::AlignHCenter);
  auto* list = new ui::ScrollColumn(window);
  // The window's height is fixed at 400, so the list scrolls in a box of its own and many friends
  // cannot push the buttons out.
  list->setFixedHeight(150);
  for (const auto& one : friends) {
    auto* box = new ui::ThemedFrame(list->content(), {.fill = std::string(ui::COLORS["bg_secondary"]), .corner_radius = 8});
    auto* lines = new QVBoxLayout(box);
    lines->addWidget(new ui::ThemedLabel(
        box, ui::qt_text(fmt::format("👤 {} ({} wiadomości)", one.friend_name, one.notices.size())),
        {.font_size = 13, .bold = true}));
    // The smaller of the two numbers keeps the index inside the list when a friend has a single
    // message. With 5 messages two are printed, followed by "... i 3 więcej".
    for (std::size_t i = 0; i < std::min(SHOWN_MESSAGES, one.notices.size()); ++i) {
      const std::string& text = one.notices[i].content;
      std::string shown = utf8_prefix(text, SHOWN_CHARACTERS);
      // The prefix is shorter than the text just when something was cut off, and only then are the
      // dots added.
      if (shown.size() < text.size()) shown += "...";
      lines->addWidget(new ui::ThemedLabel(box, ui::qt_text("  • " + shown),
                                           {.font_size = 11,
                                            .text_color = std::string(ui::COLORS["text_secondary"]),
                                            .wrap_width = WRAP_WIDTH}));
    }
    if (one.notices.size() > SHOWN_MESSAGES)
      lines->addWidget(new ui::ThemedLabel(
          box, ui::qt_text(fmt::format("  • ... i {} więcej", one.notices.size() - SHOWN_MESSAGES)),
          {.font_size = 11, .text_color = std::string(ui::COLORS["text_muted"])}));
    list->column()->addWidget(box);
  }
  column->addWidget(list);
  auto* go = action_button(window, "💬 Przejdź do czatu", "accent");
  auto* read = action_button(window, "✅ Oznacz wszystkie jako przeczytane", "success");
  auto* cancel = action_button(window, "❌ Anuluj", "transparent");
  // The name is copied into the handler, because `friends` belongs to the caller and may be gone
  // by the time of the click. However many friends are listed, the chat opened is that of the
  // first.
  QObject::connect(go, &QPushButton::clicked, window, [this, window, first = friends.front().friend_name] {
    window->close();
    parts_.open_chat_with_friend(first);
  });
  // The callback is copied for the same reason and may be empty; the button then just closes the
  // window.
  QObject::connect(read, &QPushButton::clicked, window, [window, mark_all_read] {
    if (mark_all_read) mark_all_read();
    window->close();
  });
  QObject::connect(cancel, &QPushButton::clicked, window, &QWidget::close);
  add_buttons(*column, go, read, cancel);
  window->show();
}

void NotificationPollerHost::show_old_notifications(const std::vector<NotificationRow>& rows) {
  // The rows are counted before any widget is made, since the counts form one text. Rows of the
  // types new_message, new_game, new_message become "• Nowe wiadomości: 2" and, below it, "• Nowe
  // gry: 1".
  if (rows.empty()) return;
  std::vector<std::pair<std::string, int>> counts;  // in order of first appearance
  for (const auto& row : rows) {
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == row.type; });
    if (found == counts.end()) counts.emplace_back(row.type, 1);
    else ++found->second;
  }
  std::string lines;
  for (const auto& [type, count] : counts) {
    if (!lines.empty()) lines += '\n';
    lines += fmt::format("• {}: {}", type_name(type), count);
  }

  QDialog* window = centred_window(parts_.window, "📬 Stare powiadomienia", 450, 350);
  auto* column = static_cast<QVBoxLayout*>(window->layout());
  column->addWidget(new ui::ThemedLabel(window, "📬", {.font_size = 50}), 0, Qt::AlignHCenter);
  // Longer than the window is wide at this size: it takes two lines.
  auto* title = new ui::ThemedLabel(window,
                                    ui::qt_text(fmt::format("📬 Masz {} nieprzeczytanych powiadomień", rows.size())),
                                    {.font_size = 18, .bold = true, .wrap_width = 450 - 2 * EDGE});
  // Added without an alignment, the label spans the whole column, so its lines have to be centred
  // inside the label itself.
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  // The list of types scrolls inside its box when there are more of them than the window holds.
  auto* box = new ui::ThemedFrame(window, {.fill = std::string(ui::COLORS["bg_secondary"]), .corner_radius = 12});
  auto* inside = new QVBoxLayout(box);
  inside->setContentsMargins(10, 6, 4, 6);
  auto* scroll = new ui::ScrollColumn(box);
  auto* text = new ui::ThemedLabel(
      scroll->content(), ui::qt_text(fmt::format("Poniższe powiadomienia są starsze niż {} dni:\n\n{}", OLD_DAYS, lines)),
      {.font_size = 13, .wrap_width = WRAP_WIDTH});
  // A scrolling column gives a wrapped text no more than the height of its unwrapped lines.
  text->setMinimumHeight(text->heightForWidth(WRAP_WIDTH));
  scroll->column()->addWidget(text);
  // Takes up the spare height below, so that a short list stays at the top of the box.
  scroll->column()->addStretch();
  inside->addWidget(scroll);
  // The only stretch in the column: the box gets the height that the icon, title and buttons leave
  // of the fixed 350.
  column->addWidget(box, 1);
  auto* go = action_button(window, "📋 Przejdź do powiadomień", "accent");
  auto* read = action_button(window, "✅ Oznacz wszystkie jako przeczytane", "success");
  auto* cancel = action_button(window, "❌ Anuluj", "transparent");
  QObject::connect(go, &QPushButton::clicked, window, [this, window] {
    // A window with WA_DeleteOnClose is deleted later, from the event loop, so the captures are
    // still there for the next line.
    window->close();
    parts_.nav("notifications");
  });
  // Holds its own copy of the rows, since the caller's vector need not last until the click. What
  // gets marked is therefore the set counted in the title, without anything that arrived while the
  // window was open.
  QObject::connect(read, &QPushButton::clicked, window, [this, window, rows] {
    for (const auto& row : rows) parts_.mark_notification_read(row.id);
    // Once after the loop, so the badge is refreshed a single time for all the rows.
    parts_.update_notification_badge();
    window->close();
    // This pop-up only confirms the click: it stands for no stored notification, hence no id, and
    // has no click action.
    parts_.show_notification_popup("✅ Przeczytane",
                                   "Wszystkie stare powiadomienia zostały oznaczone jako przeczytane.",
                                   std::nullopt, {});
  });
  QObject::connect(cancel, &QPushButton::clicked, window, &QWidget::close);
  add_buttons(*column, go, read, cancel);
  window->show();
}

}  // namespace zorvex
