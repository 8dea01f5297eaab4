#pragma once

#include <stdexcept>

namespace zorvex {

// An SQLite failure that reached the caller (after the retry rule for a locked database); what()
// is SQLite's own message.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zorvex
