#pragma once

#include "app/session/account_gate.h"

namespace zorvex {

class AuthManager;

// The program-wide account manager as the main window's sign-in gate.
class AuthManagerGate final : public AccountGate {
 public:
  explicit AuthManagerGate(AuthManager& auth) : auth_(auth) {}

  std::optional<TokenRecord> load_token() override;
  bool take_sign_in_notice() override;
  void clear_token() override;

 private:
  AuthManager& auth_;
};

}  // namespace zorvex
