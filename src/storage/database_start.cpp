/*
 * Tries the database at start by constructing and dropping a Database, then turns the outcome into
 * a flag and a message for the user. Only a failure classed as damage is repaired: the connections
 * are closed, the files are moved away and the same path is opened again. Any other failure ends
 * in an unusable result.
 */
#include "storage/database_start.h"

#include "core/console.h"
#include "core/set_aside.h"
#include "storage/connection_pool.h"
#include "storage/database.h"

#include <fmt/format.h>

#include <optional>

namespace zorvex {
namespace {

// The failure of opening the database, or nothing when it opened.
std::optional<DatabaseError> try_open(const std::filesystem::path& db_path) {
  try {
    Database database(db_path);
    return std::nullopt;
  } catch (const DatabaseError& e) {
    console::print("❌ Błąd bazy danych {}: {}", db_path.string(), e.what());
    return e;
  }
}

DatabaseStart cannot_open(const std::filesystem::path& db_path, const std::string& cause) {
  return {false, fmt::format("Nie można otworzyć bazy danych {}: {}.\n\nLauncher zostanie zamknięty.",
                             db_path.string(), cause)};
}

}  // namespace

DatabaseStart prepare_database(const std::filesystem::path& db_path, SystemTime now) {
  const auto failure = try_open(db_path);
  if (!failure) return {true, {}};
  if (database_problem(*failure) != DatabaseProblem::Damaged)
    return cannot_open(db_path, database_problem_text(*failure));

  // This thread's connection still holds the damaged file open.
  ConnectionPool::for_path(db_path).close_all();
  // The log and shared-memory files go along with the database, since SQLite could otherwise apply
  // the old log to the new file.
  const SetAside aside = set_aside_damaged(db_path, now, {"-wal", "-shm"});
  if (!aside.ok) return cannot_open(db_path, database_problem_text(*failure) + "; " + aside.error);
  console::print("⚠️ Uszkodzona baza danych odłożona jako {}; tworzę nową", aside.moved_to.string());
  // There is one repeat and no loop: a second failure, even damage again, is reported as final.
  if (const auto again = try_open(db_path)) return cannot_open(db_path, database_problem_text(*again));
  return {true, fmt::format("Plik bazy danych {} był uszkodzony. Odłożono go jako {} i utworzono "
                            "nową bazę: ustawienia wracają do domyślnych, a zapisane logowanie "
                            "trzeba powtórzyć.",
                            db_path.string(), aside.moved_to.filename().string())};
}

}  // namespace zorvex
