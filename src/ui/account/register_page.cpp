/*
 * Lays out the registration form and starts the call that creates the account. The button and the
 * Return key in the last entry lead to submit(), which reads the texts, lets problem() judge them
 * and passes them to run_busy() only when nothing is wrong.
 */
#include "ui/account/register_page.h"

#include "core/text.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"

namespace zorvex::ui {

RegisterPage::RegisterPage(QWidget* parent, AuthManager& auth, std::function<void()> on_registered)
    : AccountPage(parent, auth, "🚀", "Dołącz do Zorvex"), on_registered_(std::move(on_registered)) {
  username_ = add_entry("Nazwa użytkownika *");
  email_ = add_entry("Email (opcjonalnie)");
  password_ = add_entry("Hasło *", true);
  repeat_ = add_entry("Powtórz hasło *", true);
  add_error_label();
  register_button_ = new ThemedButton(this, "Utwórz konto",
                                      {.fill = std::string(COLORS["success"]),
                                       .hover = std::string(COLORS["success_hover"]),
                                       .width = ENTRY_WIDTH, .height = 50, .font_size = 16,
                                       .bold = true});
  add_button(register_button_);
  finish_layout();

  connect(register_button_, &QPushButton::clicked, this, &RegisterPage::submit);
  connect(repeat_, &QLineEdit::returnPressed, this, &RegisterPage::submit);
}

// Returns at the first failed check, so one message shows at a time: if both name and password are
// too short, the password is reported first. The repeated password is read from its entry, and
// leaving it empty is caught by the comparison, as the password is not empty by then.
std::optional<QString> RegisterPage::problem(const std::string& username,
                                             const std::string& password) const {
  if (username.empty() || password.empty()) return "Wypełnij wymagane pola (*)";
  if (password != repeat_->text().toStdString()) return "Hasła nie są identyczne";
  if (utf8_length(password) < AuthManager::MIN_PASSWORD_LENGTH) return "Hasło musi mieć min. 4 znaki";
  if (utf8_length(username) < AuthManager::MIN_USERNAME_LENGTH) return "Nazwa musi mieć min. 3 znaki";
  return std::nullopt;
}

void RegisterPage::submit() {
  if (!register_button_->isEnabled()) return;
  // A name made only of spaces becomes empty and so fails the check for required fields.
  const std::string username(trim(username_->text().toStdString()));
  // The e-mail is passed on without a check, also when it is empty.
  const std::string email(trim(email_->text().toStdString()));
  const std::string password = password_->text().toStdString();
  if (const auto wrong = problem(username, password)) {
    show_error(*wrong);
    return;
  }
  run_busy(
      register_button_, "Tworzenie konta...",
      [&auth = auth_, username, password, email] {
        return auth.register_user(username, password, email);
      },
      on_registered_);
}

}  // namespace zorvex::ui
