#pragma once

#include "app/session/account_gate.h"

namespace zorvex {

class AuthManager;

// The program-wide account manager as the main window's sign-in gate. The stored sign-in's
// check goes to the server as soon as the gate exists, so that `load_token`, which the main
// window calls before the event loop runs, mostly finds its answer already there.
class AuthManagerGate final : public AccountGate {
 public:
  explicit AuthManagerGate(AuthManager& auth);

  std::optional<TokenRecord> load_token() override;
  bool take_sign_in_notice() override;
  void clear_token() override;

 private:
  AuthManager& auth_;
};

}  // namespace zorvex
