/*
 * Shows one game's pending update and drives it through GameUpdateManager. The constructor builds
 * the window from top to bottom and shows it; start() hands the manager callbacks that run on its
 * worker and post their results to the UI thread, where show_progress() and show_completion()
 * change the widgets. updating_, updated_ and closed_ record how far things went, and done() reads
 * them to decide whether the game's card must offer the update again. Closing goes through done(),
 * which also schedules the dialog's deletion.
 */
#include "updates/update_dialog.h"

#include "core/callbacks.h"
#include "core/dispatcher.h"
#include "ui/games/game_card.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/read_only_text.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "ui/kit/themed_progress_bar.h"

#include <fmt/format.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zorvex::ui {
namespace {

// Tight spacing: the window's fixed 500 px just hold the content at its sizes.
constexpr int ICON_SIZE = 60;
constexpr int TITLE_SIZE = 20;
constexpr int SMALLEST_TITLE_SIZE = 14;
constexpr int MARGIN = 10;
constexpr int SPACING = 1;
constexpr int PANEL_RADIUS = 12;
constexpr int PANEL_PADDING = 6;
constexpr int HEADING_GAP = 4;
constexpr int BUTTON_GAP = 8;
// One line: the window's fixed height leaves no room for a second one, so a longer text ends in
// "…" and shows whole in the line's tooltip.
constexpr int STATUS_WIDTH = 510;
constexpr int BUTTON_HEIGHT = 34;
constexpr int START_WIDTH = 290;
constexpr int SIDE_BUTTON_WIDTH = 105;

QString info_text(const update_info::Record& info, std::string_view key, std::string_view fallback) {
  return qt_text(update_info::text(info, key, fallback));
}

// Python's floor division: a parent narrower than the dialog puts it left of the parent's edge.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// Gives back two things: the frame, which the caller still has to add to the dialog's layout, and
// through column the layout for the lines inside it. The layout belongs to the frame.
ThemedFrame* panel(QWidget* parent, QVBoxLayout*& column) {
  auto* frame = new ThemedFrame(parent, {.fill = color("bg_secondary"), .corner_radius = PANEL_RADIUS});
  column = new QVBoxLayout(frame);
  column->setContentsMargins(PANEL_PADDING, PANEL_PADDING, PANEL_PADDING, PANEL_PADDING);
  column->setSpacing(0);
  return frame;
}

void set_button(ThemedButton* button, const QString& text, bool enabled) {
  button->setText(text);
  button->setEnabled(enabled);
}

}  // namespace

QString size_change_text(double current_mb, double new_mb) {
  std::string text = fmt::format("💾 {:.0f} MB → {:.0f} MB", current_mb, new_mb);
  // Equal sizes get no bracket. From 1000 to 1250 the text ends in "(+250 MB)", and from 1250 to
  // 1000 in "(-250 MB)", where the minus comes from the number itself. The difference is taken
  // before rounding, so 100.4 to 100.6 reads "100 MB → 101 MB (+0 MB)".
  if (current_mb != new_mb) {
    const double difference = new_mb - current_mb;
    text += fmt::format(" ({}{:.0f} MB)", difference > 0 ? "+" : "", difference);
  }
  return qt_text(text);
}

UpdateDialog::UpdateDialog(QWidget* parent, std::string game_id, update_info::Record update_info,
                           OnComplete on_complete, GameCard* game_card,
                           GameUpdateManager& manager)
    : QDialog(parent),
      game_id_(std::move(game_id)),
      info_(std::move(update_info)),
      on_complete_(std::move(on_complete)),
      card_(game_card),
      manager_(manager) {
  const QString name = qt_text(update_info::game_name(info_, game_id_));
  setWindowTitle("Aktualizacja: " + name);
  setFixedSize(WIDTH, HEIGHT);
  setWindowModality(Qt::ApplicationModal);
  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", COLORS["bg"]);
  setStyleSheet(sheet.text());
  // Centres the dialog over the parent's top-level window. If that window is 5 px narrower,
  // floor_half(-5) is -((5 + 1) / 2) = -3 and the dialog starts 3 px to its left; plain division
  // would give -2.
  if (parent) {
    const QWidget* window = parent->window();
    move(window->x() + floor_half(window->width() - WIDTH),
         window->y() + floor_half(window->height() - HEIGHT));
  }

  // Becomes the dialog's layout here, before the build functions run: they reach it through
  // layout(), and the order of their calls is the order on screen.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
  column->setSpacing(SPACING);
  column->addWidget(new ThemedLabel(this, "🔄", {.font_size = ICON_SIZE}), 0, Qt::AlignHCenter);
  // A long name first takes smaller type, then ends in "…" with the whole title as its tooltip.
  auto* title = new ElidedLabel(this, "Aktualizacja: " + name, TITLE_SIZE, true, COLORS["text"]);
  title->shrink_down_to(SMALLEST_TITLE_SIZE);
  title->setAlignment(Qt::AlignCenter);
  title->setFixedWidth(STATUS_WIDTH);
  column->addWidget(title, 0, Qt::AlignHCenter);
  build_versions_panel();
  build_changelog_panel();
  bar_ = new ThemedProgressBar(this, BAR_WIDTH, BAR_HEIGHT);
  column->addWidget(bar_, 0, Qt::AlignHCenter);
  percentage_ = new ThemedLabel(this, "0%", {.font_size = 12});
  column->addWidget(percentage_, 0, Qt::AlignHCenter);
  status_ = new ElidedLabel(this, "Gotowy do aktualizacji", 12, false, COLORS["text_secondary"]);
  status_->setAlignment(Qt::AlignCenter);
  status_->setFixedWidth(STATUS_WIDTH);
  column->addWidget(status_, 0, Qt::AlignHCenter);
  // Takes up the spare height, which keeps the buttons at the bottom edge.
  column->addStretch();
  build_buttons();
  // Comes last, after the modality is set, because Qt does not apply a changed modality to a
  // window that is already visible.
  show();
}

void UpdateDialog::build_versions_panel() {
  QVBoxLayout* lines = nullptr;
  ThemedFrame* frame = panel(this, lines);
  lines->addWidget(new ThemedLabel(
      frame, "📦 Aktualna wersja: " + info_text(info_, "current_version", "?"),
      {.font_size = 12, .text_color = color("text_secondary")}));
  lines->addWidget(new ThemedLabel(frame, "✨ Nowa wersja: " + info_text(info_, "new_version", "?"),
                                   {.font_size = 14, .bold = true, .text_color = color("success")}));
  const double current_mb = update_info::number(info_, "current_size_mb");
  const double new_mb = update_info::number(info_, "new_size_mb");
  // The size line needs both numbers; a zero on either side leaves it out, and size_line_ is then
  // not set here.
  if (current_mb != 0 && new_mb != 0) {
    size_line_ = new ThemedLabel(
        frame, size_change_text(current_mb, new_mb),
        {.font_size = 12, .text_color = color(current_mb != new_mb ? "warning" : "text_muted")});
    lines->addWidget(size_line_);
  }
  lines->addWidget(new ThemedLabel(frame, "📌 " + info_text(info_, "update_reason", "Nowa wersja"),
                                   {.font_size = 11, .text_color = color("accent2")}));
  layout()->addWidget(frame);
}

void UpdateDialog::build_changelog_panel() {
  QVBoxLayout* lines = nullptr;
  ThemedFrame* frame = panel(this, lines);
  lines->setSpacing(HEADING_GAP);
  lines->addWidget(new ThemedLabel(frame, "📝 Co nowego:", {.font_size = 14, .bold = true}));
  lines->addWidget(new ReadOnlyText(frame, info_text(info_, "changelog", "Brak informacji"),
                                   CHANGELOG_HEIGHT, 12));
  layout()->addWidget(frame);
}

void UpdateDialog::build_buttons() {
  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(BUTTON_GAP);
  start_button_ = new ThemedButton(this, "🔄 Rozpocznij aktualizację",
                                   {.fill = color("accent"),
                                    .text_color = "black",
                                    .hover = color("accent_hover"),
                                    .width = START_WIDTH,
                                    .height = BUTTON_HEIGHT,
                                    .font_size = 14,
                                    .bold = true});
  cancel_button_ = new ThemedButton(this, "✕ Anuluj",
                                    {.fill = color("danger"),
                                     .hover = color("danger_hover"),
                                     .width = SIDE_BUTTON_WIDTH,
                                     .height = BUTTON_HEIGHT});
  later_button_ = new ThemedButton(this, "⏰ Później",
                                   {.fill = color("bg_secondary"),
                                    .hover = color("card"),
                                    .width = SIDE_BUTTON_WIDTH,
                                    .height = BUTTON_HEIGHT});
  buttons_->addStretch();
  for (ThemedButton* button : {start_button_, cancel_button_, later_button_})
    buttons_->addWidget(button);
  buttons_->addStretch();
  // QLayout has no addLayout(), so the cast is needed. It holds because the constructor installed
  // a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons_);

  connect(start_button_, &QPushButton::clicked, this, [this] { start(); });
  // "✕ Anuluj" while idle, "✕ Zamknij" instead of a retry, "✔ Zamknij" after the update.
  connect(cancel_button_, &QPushButton::clicked, this, [this] { cancel(); });
  connect(later_button_, &QPushButton::clicked, this, [this] { close_dialog(); });
}

void UpdateDialog::start() {
  // A closed dialog lives on until its deferred deletion, so a late call has to be turned away
  // here, as does a second start during an update.
  if (updating_ || closed_) return;
  updating_ = true;
  set_button_state(ButtonState::updating);
  // The manager calls these on its worker; the dialog changes only on the UI thread.
  const auto guard = guard_.guard();
  // The text is only a reference to the caller's string, so it is turned into a QString before
  // posting; the posted function runs after that call may have returned.
  auto progress = [guard, this](int value, const std::string& text) {
    ui::post(guard, [this, value, text = qt_text(text)] { show_progress(value, text); });
  };
  auto completion = [guard, this](bool success, const std::string& message) {
    ui::post(guard, [this, success, message = qt_text(message)] {
      show_completion(success, message);
    });
  };
  // Holds its own copies of the card, the record and the game id instead of the dialog, so it can
  // still run after the dialog has been closed and deleted. Without a card it stays empty.
  GameUpdateManager::CardReset card;
  if (card_)
    card = [card = card_, info = info_, game_id = game_id_](bool updated) {
      // A card of a grid may have been re-bound to another game meanwhile.
      if (!card || card->game()->id_view() != game_id) return;
      if (updated)
        card->set_update_available(false);
      else
        card->set_update_available(true, info);
    };
  const auto [started, text] =
      manager_.update_game(game_id_, info_, std::move(progress), std::move(completion), card);
  // From here on the update was refused and no worker runs, so the dialog goes back to idle and
  // can be started again. The manager got a copy of info_, which is why the record is still there
  // for another try.
  if (started) return;
  updating_ = false;
  show_error(this, qt_text(text));
  set_button_state(ButtonState::idle);
}

void UpdateDialog::show_progress(int progress, const QString& status) {
  // Progress posted before the dialog closed can arrive afterwards.
  if (closed_) return;
  bar_->setValue(std::clamp(progress, 0, 100));
  percentage_->setText(QString("%1%").arg(progress));
  status_->set_full_text(status);
}

// A failure keeps the dialog open with its buttons set for another try, and on_complete_ is not
// called. A success leaves one button, reports to on_complete_ and closes the dialog after a
// delay.
void UpdateDialog::show_completion(bool success, const QString& message) {
  updating_ = false;
  if (!success) {
    set_status("❌ " + message, "danger");
    set_button_state(ButtonState::retry);
    return;
  }
  updated_ = true;
  set_status("✅ " + message, "success");
  bar_->setValue(100);
  percentage_->setText("100%");
  // Hidden first, because deleteLater() waits for the event loop. Both pointers are null from here
  // on, so set_button_state(), which uses them unchecked, must not be called after a successful
  // update.
  for (ThemedButton** button : {&start_button_, &later_button_}) {
    (*button)->hide();
    (*button)->deleteLater();
    *button = nullptr;
  }
  cancel_button_->setEnabled(true);
  cancel_button_->setText("✔ Zamknij");
  ButtonStyle style = cancel_button_->button_style();
  style.fill = color("success");
  style.hover = color("success_hover");
  cancel_button_->set_button_style(style);
  call_ignoring_failure(on_complete_, true, message.toStdString());
  // The user may press the close button before the delay is over. The delayed call is tied to
  // guard_, and a second pass through done() stops at closed_.
  ui::post(
      guard_.guard(), [this] { close_dialog(); }, AUTO_CLOSE_DELAY_MS);
}

void UpdateDialog::cancel() {
  // updating_ stays true on purpose of the close that follows: done() then leaves the card alone,
  // and the CardReset given to the manager sets it when the update has really ended.
  if (updating_) manager_.cancel_update(game_id_);
  close_dialog();
}

void UpdateDialog::set_button_state(ButtonState state) {
  button_state_ = state;
  switch (state) {
    case ButtonState::idle:
      set_button(start_button_, "🔄 Rozpocznij aktualizację", true);
      set_button(cancel_button_, "✕ Anuluj", true);
      set_button(later_button_, "⏰ Później", true);
      break;
    // All three buttons are disabled while an update runs, so the way to stop it is Escape or the
    // window's close button, which lead to reject() and its question.
    case ButtonState::updating:
      set_button(start_button_, "⏳ Aktualizowanie...", false);
      set_button(cancel_button_, "✕ Anuluj", false);
      set_button(later_button_, "⏰ Później", false);
      break;
    case ButtonState::retry:
      set_button(start_button_, "🔄 Spróbuj ponownie", true);
      set_button(cancel_button_, "✕ Zamknij", true);
      set_button(later_button_, "⏰ Później", true);
      break;
  }
}

void UpdateDialog::set_status(const QString& text, const char* color_key) {
  QPalette colours = status_->palette();
  colours.setColor(QPalette::WindowText, theme_color(color_key));
  status_->setPalette(colours);
  status_->set_full_text(text);
}

// Qt calls this for Escape and for the window's close button. Answering no leaves the update and
// the dialog as they are. If the update has ended by the time of a yes, cancel() sees updating_
// false and just closes.
void UpdateDialog::reject() {
  if (updating_) {
    if (ask_yes_no(this, "Aktualizacja w toku. Przerwać?")) cancel();
    return;
  }
  close_dialog();
}

// The result code is Rejected even after a successful update; success is reported through
// on_complete_.
void UpdateDialog::close_dialog() { done(QDialog::Rejected); }

void UpdateDialog::done(int result) {
  QDialog::done(result);
  // Closing can be asked for more than once, for example by the button and then by the delayed
  // close; the card and the deletion are handled the first time.
  if (closed_) return;
  closed_ = true;
  // Closed without an update: the card's button was left waiting; it offers the update again.
  // (An update that ran resets the card itself when it ends.)
  if (!updating_ && !updated_ && card_ && card_->game()->id_view() == game_id_)
    card_->set_update_available(true, info_);
  // Deferred, because this often runs inside a click handler of one of the dialog's own buttons,
  // which must not be destroyed before the handler returns.
  deleteLater();
}

}  // namespace zorvex::ui
