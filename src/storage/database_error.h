#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace zorvex {

// An SQLite failure that reached the caller (after the retry rule for a locked database); what()
// is SQLite's own message.
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, int code = 0, int system_errno = 0)
      : std::runtime_error(message), code_(code), system_errno_(system_errno) {}

  // The connection's last failure, with its codes.
  static DatabaseError from(sqlite3* conn);

  int code() const { return code_; }  // SQLite's extended result code, 0 when not known
  int system_errno() const { return system_errno_; }  // the system's errno behind it, or 0

 private:
  int code_;
  int system_errno_;
};

// What stands behind a failure, in the user's words.
enum class DatabaseProblem { Damaged, DiskFull, NoRights, Other };
DatabaseProblem database_problem(const DatabaseError& error);
// "plik jest uszkodzony", "brak miejsca na dysku", "brak uprawnień do pliku", or the
// system's reason, or "błąd bazy danych (kod N)".
std::string database_problem_text(const DatabaseError& error);

}  // namespace zorvex
