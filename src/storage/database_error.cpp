/*
 * Captures a connection's last SQLite failure as an exception and sorts it into a few kinds of
 * problem. The user's text is chosen by kind; an unsorted failure falls back on the errno, then on
 * the bare result code.
 */
#include "storage/database_error.h"

#include "core/os_error.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>

namespace zorvex {

DatabaseError DatabaseError::from(sqlite3* conn) {
  // All three values describe the connection's most recent call, so read them before another call
  // on conn replaces them.
  return DatabaseError(sqlite3_errmsg(conn), sqlite3_extended_errcode(conn),
                       sqlite3_system_errno(conn));
}

DatabaseProblem database_problem(const DatabaseError& error) {
  const int errno_value = error.system_errno();
  if (errno_value == ENOSPC || errno_value == EDQUOT) return DatabaseProblem::DiskFull;
  if (errno_value == EACCES || errno_value == EPERM || errno_value == EROFS)
    return DatabaseProblem::NoRights;
  // The low byte of an extended code is its primary code: SQLITE_READONLY_DBMOVED is 1032, and
  // 1032 & 0xff is 8, SQLITE_READONLY.
  switch (error.code() & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return DatabaseProblem::Damaged;
    case SQLITE_FULL:
      return DatabaseProblem::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return DatabaseProblem::NoRights;
    default:
      return DatabaseProblem::Other;
  }
}

std::string database_problem_text(const DatabaseError& error) {
  switch (database_problem(error)) {
    case DatabaseProblem::Damaged:
      return "plik jest uszkodzony";
    case DatabaseProblem::DiskFull:
      return os_error_text(ENOSPC);
    case DatabaseProblem::NoRights:
      return "brak uprawnień do pliku";
    case DatabaseProblem::Other:
      break;
  }
  if (error.system_errno() != 0) return os_error_text(error.system_errno());
  return fmt::format("błąd bazy danych (kod {})", error.code());
}

}  // namespace zorvex
