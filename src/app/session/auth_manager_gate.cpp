/*
 * Passes the main window's sign-in requests on to `AuthManager`, starts the stored sign-in's check
 * at construction and turns its state flag into a one-time notice.
 */
#include "app/session/auth_manager_gate.h"

#include "client/auth_manager.h"

namespace zorvex {

AuthManagerGate::AuthManagerGate(AuthManager& auth) : auth_(auth) { auth_.begin_token_check(); }

std::optional<TokenRecord> AuthManagerGate::load_token() { return auth_.load_token(); }

bool AuthManagerGate::take_sign_in_notice() {
  if (!auth_.is_auth_state_changed()) return false;
  auth_.reset_auth_state_flag();
  return true;
}

void AuthManagerGate::clear_token() { auth_.clear_token(); }

}  // namespace zorvex
