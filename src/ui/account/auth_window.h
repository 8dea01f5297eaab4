#pragma once

#include "client/auth_manager.h"
#include "ui/account/server_status_strip.h"

#include <QWidget>

#include <functional>

class QTabWidget;

namespace zorvex::ui {

class LoginPage;
class RegisterPage;

// The sign-in window, a top-level window over the hidden main window: the server-status strip
// and the tabs "Logowanie" and "Rejestracja". A sign-in, a registration or "Kontynuuj offline"
// closes it and then calls on_success; its own close button calls on_close, with which the
// program ends. Once closed it stays hidden and idle; deleting it waits for an account call or
// a status check that is still running.
class AuthWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 450;
  static constexpr int HEIGHT = 700;

  AuthWindow(QWidget* parent, std::function<void()> on_success, std::function<void()> on_close,
             AuthManager& auth, StatusProbe probe, StatusCheckTiming timing = {});

  ServerStatusStrip* status_strip() const { return status_strip_; }
  QTabWidget* tabs() const { return tabs_; }
  LoginPage* login_page() const { return login_page_; }
  RegisterPage* register_page() const { return register_page_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Ends the window's work; true the first time only.
  bool finish();
  void finish_with_success();

  std::function<void()> on_success_;
  std::function<void()> on_close_;
  bool finished_ = false;
  ServerStatusStrip* status_strip_;
  QTabWidget* tabs_;
  LoginPage* login_page_;
  RegisterPage* register_page_;
};

}  // namespace zorvex::ui
