/*
 * Builds the consent dialog entirely in its constructor, shows it and returns without waiting for
 * an answer. The answer arrives later through a button click, which runs accept_consent or cancel
 * and from there the caller's callback. The dialog deletes itself once closed, so it has to be
 * created with new and its pointer not kept past closing. The radio manager is borrowed and must
 * outlive the dialog.
 */
#include "media/radio_warning_dialog.h"

#include "media/radio_manager.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex {
namespace {

using ui::color;

// Fits inside the column: 550 wide less 20 of margin on both sides leaves 510.
constexpr int TEXT_WRAP = 480;

}  // namespace

RadioWarningDialog::RadioWarningDialog(QWidget* parent, const std::string& station_name,
                                       const std::vector<std::string>& warnings_list,
                                       std::string station_slug, std::function<void()> on_accept,
                                       std::function<void()> on_reject,
                                       RadioManager* radio_manager)
    : QDialog(parent),
      on_accept_(std::move(on_accept)),
      on_reject_(std::move(on_reject)),
      station_slug_(std::move(station_slug)),
      radio_manager_(radio_manager) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("⚠️ Ostrzeżenie - treści dla dorosłych");
  // Set before show(), because Qt ignores a change of modality on a visible window.
  setModal(true);
  setStyleSheet(ui::qt_text("QDialog { background: " + color("bg") + "; }"));
  setFixedWidth(WIDTH);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  // Lines span the dialog and centre their text, so a long one wraps instead of being cut.
  const auto centred = [this, column](const QString& text, ui::LabelStyle style) {
    // The style is a by-value copy, so each caller gives only its own settings and the wrap width
    // is added here.
    style.wrap_width = TEXT_WRAP;
    auto* label = new ui::ThemedLabel(this, text, style);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
  };
  centred("⚠️", {.font_size = 60});
  centred(ui::qt_text("Stacja: " + station_name), {.font_size = 18, .bold = true});
  centred("Ta stacja zawiera treści, które mogą nie być odpowiednie dla wszystkich:",
          {.font_size = 13, .text_color = color("text_secondary")});

  auto* panel = new ui::ThemedFrame(this, {.fill = color("bg_secondary"), .corner_radius = 12});
  auto* lines = new QVBoxLayout(panel);
  lines->setContentsMargins(15, 10, 15, 10);
  for (const std::string& warning : warnings_list)
    lines->addWidget(new ui::ThemedLabel(panel, ui::qt_text(warning),
                                         {.font_size = 12, .text_color = color("warning")}));
  auto* panel_row = new QHBoxLayout();
  panel_row->setContentsMargins(10, 0, 10, 0);  // 30 from the dialog's edge with its margin
  panel_row->addWidget(panel);
  column->addLayout(panel_row);

  centred("⏰ Po zatwierdzeniu, zgoda będzie ważna przez 5 godzin.",
          {.font_size = 11, .text_color = color("info")});
  centred("Czy na pewno chcesz kontynuować?", {.font_size = 13, .bold = true});

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  buttons->addStretch(1);
  auto* accept = new ui::ThemedButton(this, ACCEPT_TEXT, {.fill = color("danger"),
                                                          .text_color = "white",
                                                          .hover = color("danger_hover"),
                                                          .min_width = 200,
                                                          .height = 40});
  auto* cancel = new ui::ThemedButton(this, CANCEL_TEXT, {.fill = color("bg_secondary"),
                                                          .text_color = color("text"),
                                                          .hover = color("card_hover"),
                                                          .min_width = 120,
                                                          .height = 40});
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(accept, &QPushButton::clicked, this, [this] { accept_consent(); });
  // Inside the constructor the plain name cancel means the button declared above, hence this-> to
  // reach the method.
  connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });

  adjustSize();
  // Fixed only after every row is in the layout, since the number of warnings decides the height.
  setFixedHeight(sizeHint().height());
  if (parent) {
    // Centred across, but placed a constant 200 above the parent's middle whatever the real height
    // is. A parent at 100,50 sized 1200 by 800 gives x = 100 + 600 - 275 = 425 and y = 50 + 400 -
    // 200 = 250. The parent is taken to be a top-level window, as a nested widget's x() and y()
    // count from its own parent.
    move(parent->x() + parent->width() / 2 - WIDTH / 2, parent->y() + parent->height() / 2 - 200);
  }
  show();
  raise();
  activateWindow();
}

// The consent is recorded first, so on_accept can already rely on it. The callback is moved into a
// local because close() marks the dialog for deletion; it then runs with the modal window out of
// the way and without touching a member.
void RadioWarningDialog::accept_consent() {
  if (radio_manager_) radio_manager_->approve_adult_content(station_slug_);
  const auto on_accept = std::move(on_accept_);
  close();
  if (on_accept) on_accept();
}

// Follows the same order as accept_consent, but leaves the radio manager alone. An empty callback
// is skipped.
void RadioWarningDialog::cancel() {
  const auto on_reject = std::move(on_reject_);
  close();
  if (on_reject) on_reject();
}

}  // namespace zorvex
