/*
 * Fills the content area with a scrolling column of the unread notifications. The rows are read
 * once per build, and each becomes a card whose button asks the controller to mark the row and
 * take the card away, so the list is not built again after a click.
 */
#include "app/notifications/notifications_view.h"

#include "app/notifications/notifications_controller.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr int CARD_MARGIN = 5;
constexpr int CARD_PADDING = 12;

QWidget* notification_card(QWidget* parent, const NotificationRow& row,
                           NotificationsController& notifications) {
  auto* card = new ui::ThemedFrame(
      parent, {.fill = std::string(ui::COLORS["card"]), .corner_radius = 12});
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(CARD_PADDING, CARD_PADDING, CARD_PADDING, CARD_PADDING);
  auto* texts = new QVBoxLayout();
  texts->addWidget(new ui::ThemedLabel(card, ui::qt_text(row.title),
                                       {.font_size = 16, .bold = true}));
  auto* message = new ui::ThemedLabel(card, ui::qt_text(row.message));
  // A long message makes the card taller instead of wider.
  message->setWordWrap(true);
  texts->addWidget(message);
  // Cuts off the seconds: a time ending in T09:15:42 is shown ending in T09:15.
  texts->addWidget(new ui::ThemedLabel(
      card, ui::qt_text(row.created_at).left(NotificationsView::CREATED_AT_CHARS),
      {.font_size = 10, .text_color = std::string(ui::COLORS["text_muted"])}));
  line->addLayout(texts, 1);
  auto* read = new ui::ThemedButton(card, "Przeczytane");
  // The id is copied because the row lives in a vector local to build. The controller is held by
  // reference and has to outlive the card.
  QObject::connect(read, &QPushButton::clicked, card,
                   [&notifications, id = row.id, card] { notifications.mark_notif_read(id, card); });
  line->addWidget(read, 0, Qt::AlignVCenter);
  return card;
}

}  // namespace

void NotificationsView::build(ui::ViewHost& host) {
  host.set_header_title("🔔 Powiadomienia");
  ui::ContentArea* content = host.content();
  // Kept in a QPointer, so list() gives null once the column has been deleted.
  list_ = new ui::ScrollColumn(content);
  content->column()->addWidget(list_, 1);

  const auto rows = notifications_.unread();
  const ui::LabelStyle muted{.text_color = std::string(ui::COLORS["text_muted"])};
  // A failed read and an empty list share the layout but not the text.
  if (!rows || rows->empty()) {
    auto* empty = new ui::ThemedLabel(
        list_->content(), rows ? "Brak powiadomień" : "⚠️ Nie można odczytać powiadomień", muted);
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(EMPTY_MARGIN, EMPTY_MARGIN, EMPTY_MARGIN, EMPTY_MARGIN);
    list_->column()->addWidget(empty);
  } else {
    // Half the gap belongs to each neighbour: 2 * 5 = 10 pixels between cards.
    list_->column()->setSpacing(2 * CARD_MARGIN);
    for (const NotificationRow& row : *rows)
      list_->column()->addWidget(notification_card(list_->content(), row, notifications_));
  }
  notifications_.update_notification_badge();
}

}  // namespace zorvex
