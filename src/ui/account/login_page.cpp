/*
 * Lays out the sign-in form and starts the login call from what was typed. The button and the
 * Return key in the password entry both lead to submit(), which either shows an error or hands the
 * call to run_busy(). The offline button bypasses submit() and runs its callback directly.
 */
#include "ui/account/login_page.h"

#include "core/text.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"

namespace zorvex::ui {

LoginPage::LoginPage(QWidget* parent, AuthManager& auth, std::function<void()> on_signed_in,
                     std::function<void()> on_offline)
    : AccountPage(parent, auth, "🌌", "Witaj ponownie"), on_signed_in_(std::move(on_signed_in)) {
  username_ = add_entry("Nazwa użytkownika");
  password_ = add_entry("Hasło", true);
  add_error_label();
  login_button_ = new ThemedButton(this, "Zaloguj się",
                                   {.text_color = "black", .width = ENTRY_WIDTH, .height = 50,
                                    .font_size = 16, .bold = true});
  offline_button_ = new ThemedButton(this, "Kontynuuj offline",
                                     {.fill = std::string(COLORS["bg_secondary"]),
                                      .hover = std::string(COLORS["card"]), .width = ENTRY_WIDTH,
                                      .height = 40});
  add_button(login_button_);
  add_button(offline_button_);
  finish_layout();

  connect(login_button_, &QPushButton::clicked, this, &LoginPage::submit);
  connect(password_, &QLineEdit::returnPressed, this, &LoginPage::submit);
  connect(offline_button_, &QPushButton::clicked, this, std::move(on_offline));
}

void LoginPage::submit() {
  // Return in the password entry arrives even while the button is disabled, so the button's state
  // is checked here for both ways in.
  if (!login_button_->isEnabled()) return;
  // Only the name is trimmed; spaces in a password count.
  const std::string username(trim(username_->text().toStdString()));
  const std::string password = password_->text().toStdString();
  if (username.empty() || password.empty()) {
    show_error("Wypełnij wszystkie pola");
    return;
  }
  run_busy(
      login_button_, "Logowanie...",
      [&auth = auth_, username, password] { return auth.login(username, password); },
      on_signed_in_);
}

}  // namespace zorvex::ui
