#pragma once

#include "ui/account/account_page.h"

#include <functional>
#include <optional>

namespace zorvex::ui {

// The registration tab: user name, optional e-mail, password twice and "Utwórz konto".
class RegisterPage : public AccountPage {
  Q_OBJECT

 public:
  RegisterPage(QWidget* parent, AuthManager& auth, std::function<void()> on_registered);

  ThemedEntry* username_entry() const { return username_; }
  ThemedEntry* email_entry() const { return email_; }
  ThemedEntry* password_entry() const { return password_; }
  ThemedEntry* repeat_entry() const { return repeat_; }
  ThemedButton* register_button() const { return register_button_; }

 private:
  // The first thing wrong with the typed data, in the order the user should fix it.
  std::optional<QString> problem(const std::string& username, const std::string& password) const;
  void submit();

  std::function<void()> on_registered_;
  ThemedEntry* username_;
  ThemedEntry* email_;
  ThemedEntry* password_;
  ThemedEntry* repeat_;
  ThemedButton* register_button_;
};

}  // namespace zorvex::ui
