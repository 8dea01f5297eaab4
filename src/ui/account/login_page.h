/*
 * Declares the sign-in tab, which holds on to its entries and buttons so that submit() can read
 * them and the accessors can hand them out.
 */
#pragma once

#include "ui/account/account_page.h"

#include <functional>

namespace zorvex::ui {

// The sign-in tab: user name, password, "Zaloguj się" and "Kontynuuj offline".
class LoginPage : public AccountPage {
  Q_OBJECT

 public:
  LoginPage(QWidget* parent, AuthManager& auth, std::function<void()> on_signed_in,
            std::function<void()> on_offline);

  ThemedEntry* username_entry() const { return username_; }
  ThemedEntry* password_entry() const { return password_; }
  ThemedButton* login_button() const { return login_button_; }
  ThemedButton* offline_button() const { return offline_button_; }

 private:
  void submit();

  // Stored because each submit() passes it on again; on_offline goes straight into a signal
  // connection.
  std::function<void()> on_signed_in_;
  ThemedEntry* username_;
  ThemedEntry* password_;
  ThemedButton* login_button_;
  ThemedButton* offline_button_;
};

}  // namespace zorvex::ui
