/*
 * Builds the sign-in window, a status strip above two account tabs, and turns each way of leaving
 * it into a single callback. The pages get lambdas that lead to finish_with_success(), while a
 * close of the window arrives in closeEvent(). Both paths go through finish(), whose finished_
 * flag lets only the first one through, so on_success_ and on_close_ cannot both run.
 */
#include "ui/account/auth_window.h"

#include "ui/account/login_page.h"
#include "ui/account/register_page.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zorvex::ui {
namespace {

QString tab_view_style() {
  const std::string pane(COLORS["bg_secondary"]);
  return StyleSheet(QTabWidget::staticMetaObject)
      .rule("::pane")
      .set("background-color", pane)
      .set_border(0, "transparent")
      .set_px("border-radius", 10)
      .set_px("top", -16)
      .rule("::tab-bar")
      .set("alignment", "center")
      .nested_rule("QTabBar::tab")
      .set("background-color", COLORS["card"])
      .set("color", COLORS["text"])
      .set("padding", "6px 18px")
      .set_px("min-width", 90)
      .set_border(0, "transparent")
      .nested_rule("QTabBar::tab:first")
      .set("border-top-left-radius", "6px")
      .set("border-bottom-left-radius", "6px")
      .nested_rule("QTabBar::tab:last")
      .set("border-top-right-radius", "6px")
      .set("border-bottom-right-radius", "6px")
      .nested_rule("QTabBar::tab:selected")
      .set("background-color", COLORS["accent"])
      .set("color", COLORS["text"])
      .nested_rule("QTabBar::tab:hover:!selected")
      .set("background-color", COLORS["card_hover"])
      .text();
}

}  // namespace

AuthWindow::AuthWindow(QWidget* parent, std::function<void()> on_success,
                       std::function<void()> on_close, AuthManager& auth, StatusProbe probe,
                       StatusCheckTiming timing)
    : QWidget(parent, Qt::Window),
      on_success_(std::move(on_success)),
      on_close_(std::move(on_close)) {
  setWindowTitle("Zorvex Launcher - Logowanie");
  resize(WIDTH, HEIGHT);
  QPalette background = palette();
  background.setColor(QPalette::Window, theme_color("bg"));
  setPalette(background);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  status_strip_ = new ServerStatusStrip(this, std::move(probe), timing);
  layout->addWidget(status_strip_);

  tabs_ = new QTabWidget(this);
  tabs_->setStyleSheet(tab_view_style());
  tabs_->setDocumentMode(false);
  login_page_ = new LoginPage(tabs_, auth, [this] { finish_with_success(); },
                              [this] { finish_with_success(); });
  register_page_ = new RegisterPage(tabs_, auth, [this] { finish_with_success(); });
  tabs_->addTab(login_page_, "Logowanie");
  tabs_->addTab(register_page_, "Rejestracja");
  layout->addSpacing(20);
  auto* tab_row = new QVBoxLayout;
  tab_row->setContentsMargins(20, 0, 20, 20);
  tab_row->addWidget(tabs_);
  layout->addLayout(tab_row, 1);
}

// Claims the ending for the caller. The strip is stopped here because the window object outlives
// its closing and the checks would otherwise go on behind it.
bool AuthWindow::finish() {
  if (finished_) return false;
  finished_ = true;
  status_strip_->stop();
  return true;
}

void AuthWindow::finish_with_success() {
  // finish() must come before close(): close() runs closeEvent() at once, which would otherwise
  // claim the ending itself and call on_close_.
  if (!finish()) return;
  close();
  on_success_();
}

void AuthWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // After a success finish() answers false here, so the event is merely accepted.
  if (finish()) on_close_();
}

}  // namespace zorvex::ui
