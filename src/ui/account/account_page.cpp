/*
 * Builds the shared column of a sign-in tab and runs account calls without blocking the UI thread.
 * The constructor installs the layout that the add functions append to, so their call order is the
 * order on screen, with finish_layout last. A call passes from the button to a worker and its
 * result comes back through ui::post, where widgets are touched again.
 */
#include "ui/account/account_page.h"

#include "core/dispatcher.h"
#include "ui/kit/theme.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"

#include <QVBoxLayout>

namespace zorvex::ui {

AccountPage::AccountPage(QWidget* parent, AuthManager& auth, const char* emoji,
                         const QString& heading)
    : QWidget(parent), auth_(auth) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 30, 20, 20);
  column->setSpacing(10);
  LabelStyle emoji_style{.font_size = EMOJI_SIZE};
  // An emoji without an entry in the table keeps the label's default colour.
  if (EMOJI.contains(emoji)) emoji_style.text_color = std::string(EMOJI[emoji]);
  column->addWidget(new ThemedLabel(this, QString::fromUtf8(emoji), emoji_style), 0, Qt::AlignHCenter);
  column->addWidget(new ThemedLabel(this, heading, {.font_size = HEADING_SIZE, .bold = true}), 0,
                    Qt::AlignHCenter);
  column->addSpacing(20);
}

ThemedEntry* AccountPage::add_entry(const QString& placeholder, bool masked) {
  auto* entry = new ThemedEntry(
      this, placeholder, {.width = ENTRY_WIDTH, .height = ENTRY_HEIGHT, .masked = masked});
  static_cast<QVBoxLayout*>(layout())->addWidget(entry, 0, Qt::AlignHCenter);
  return entry;
}

// Call this before error_text, show_error or run_busy: they use error_label_ unchecked, and it is
// null until now.
void AccountPage::add_error_label() {
  error_label_ = new ThemedLabel(
      this, {}, {.text_color = std::string(COLORS["danger"]), .wrap_width = ERROR_WRAP_WIDTH});
  error_label_->setAlignment(Qt::AlignCenter);
  // The label spans the column (up to its wrap width), so the layout gives it the height its
  // lines need at that width.
  static_cast<QVBoxLayout*>(layout())->addWidget(error_label_);
}

void AccountPage::add_button(ThemedButton* button) {
  static_cast<QVBoxLayout*>(layout())->addWidget(button, 0, Qt::AlignHCenter);
}

// The stretch takes up the spare height below the widgets, so anything added after it would be
// pushed to the bottom.
void AccountPage::finish_layout() { static_cast<QVBoxLayout*>(layout())->addStretch(1); }

QString AccountPage::error_text() const { return error_label_->text(); }

void AccountPage::show_error(const QString& text) { error_label_->setText(text); }

void AccountPage::run_busy(ThemedButton* button, const QString& busy_text,
                           std::function<AuthResult()> call,
                           std::function<void()> on_success) {
  // The caption is saved before busy_text replaces it, so that the callback can put it back.
  const QString idle_text = button->text();
  button->setEnabled(false);
  button->setText(busy_text);
  show_error({});
  // Unlike update, repaint draws at once instead of waiting for the event loop.
  window()->repaint();  // the busy state shows before the call starts
  workers_.spawn([this, guard = guard_.guard(), call = std::move(call),
                  on_success = std::move(on_success), button, idle_text] {
    // This runs on the worker, so call must not touch widgets.
    AuthResult result = call();
    ui::post(guard, [this, button, idle_text, on_success, result = std::move(result)] {
      // The button is restored first and on_success comes last, so nothing here uses the page
      // after that callback has run.
      button->setText(idle_text);
      button->setEnabled(true);
      if (result.success)
        on_success();
      else
        show_error(QString::fromStdString(result.message));
    });
  });
}

}  // namespace zorvex::ui
