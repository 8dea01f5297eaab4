#pragma once

#include "client/shared_state.h"

#include <optional>

namespace zorvex {

// What the main window asks of the account manager.
class AccountGate {
 public:
  virtual ~AccountGate() = default;

  // Restores and verifies the stored sign-in. Blocking.
  virtual std::optional<TokenRecord> load_token() = 0;
  // True once after a sign-in happened: reads the account manager's flag and resets it.
  virtual bool take_sign_in_notice() = 0;
  // Signs out and forgets the stored sign-in.
  virtual void clear_token() = 0;
};

}  // namespace zorvex
