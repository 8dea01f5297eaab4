/*
 * Runs prepare_database on a missing, a healthy, a damaged and an unopenable file, and checks
 * whether the result is usable and what the user is told. The damaged case also looks at the
 * folder and the console. The last test covers the table from error codes to plain causes by
 * itself.
 */
#include "storage/database_start.h"

#include "database_fixture.h"
#include "storage/database.h"
#include "support/console_capture.h"

#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace zorvex {
namespace {

using DatabaseStartTest = testing::DatabaseTest;

// Read in binary so that the bytes compare exactly with what was written.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(DatabaseStartTest, AHealthyOrMissingFileOpensWithoutAWord) {
  // The first pass meets no file at all, the second whatever the first one left.
  for (int start = 0; start < 2; ++start) {
    const DatabaseStart opened = prepare_database(db_path, std::chrono::system_clock::now());
    EXPECT_TRUE(opened.usable);
    EXPECT_EQ(opened.message, "");
  }
  EXPECT_EQ(Database(db_path).get_setting("theme"), "dark");
}

TEST_F(DatabaseStartTest, ADamagedFileIsSetAsideAndANewOneMade) {
  // Grows by 24 bytes until it reaches 8192, which takes 342 repeats or 8208 bytes. The text does
  // not begin with SQLite's file header.
  std::string garbage;
  while (garbage.size() < 8192) garbage += "to nie jest baza danych ";
  std::ofstream(db_path, std::ios::binary) << garbage;
  std::ofstream(dir / "launcher.db-wal", std::ios::binary) << garbage;  // never replayed into the new one
  // The time passed in names the set-aside file: 14:05:09 on 1 March 2025 becomes 20250301-140509.
  const auto when = parse_iso_local("2025-03-01T14:05:09");
  testing::ConsoleCapture console;

  const DatabaseStart opened = prepare_database(db_path, *when);
  ASSERT_TRUE(opened.usable) << opened.message;
  EXPECT_EQ(opened.message,
            "Plik bazy danych " + db_path.string() +
                " był uszkodzony. Odłożono go jako launcher.damaged-20250301-140509.db i utworzono "
                "nową bazę: ustawienia wracają do domyślnych, a zapisane logowanie trzeba powtórzyć.");
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing both 8 KB texts.
  EXPECT_TRUE(contents(dir / "launcher.damaged-20250301-140509.db") == garbage);
  EXPECT_EQ(Database(db_path).get_setting("theme"), "dark");
  EXPECT_TRUE(console.contains("file is not a database")) << "SQLite's own words on the console";
}

TEST_F(DatabaseStartTest, WhatCannotBeMendedEndsTheStartWithThePlainCause) {
  std::filesystem::create_directories(db_path);  // a folder where the file should be
  testing::ConsoleCapture console;
  const DatabaseStart opened = prepare_database(db_path, std::chrono::system_clock::now());
  EXPECT_FALSE(opened.usable);
  EXPECT_EQ(opened.message, "Nie można otworzyć bazy danych " + db_path.string() +
                                ": w tym miejscu jest folder.\n\nLauncher zostanie zamknięty.");
  EXPECT_TRUE(std::filesystem::is_directory(db_path)) << "nothing is moved";
}

TEST(DatabaseProblem, CausesReadInPlainWords) {
  struct Case {
    int code;
    int system_errno;
    const char* text;
  };
  // The system error decides where the SQLite code is not enough: SQLITE_CANTOPEN reads as missing
  // permission with EACCES, but as a name too long with ENAMETOOLONG. A code without a text of its
  // own is shown as a number, so SQLITE_IOERR gives 10.
  const Case cases[] = {
      {SQLITE_FULL, 0, "brak miejsca na dysku"},
      {SQLITE_IOERR_WRITE, ENOSPC, "brak miejsca na dysku"},
      {SQLITE_CANTOPEN, EACCES, "brak uprawnień do pliku"},
      {SQLITE_READONLY, 0, "brak uprawnień do pliku"},
      {SQLITE_CORRUPT, 0, "plik jest uszkodzony"},
      {SQLITE_NOTADB, 0, "plik jest uszkodzony"},
      {SQLITE_CANTOPEN, ENAMETOOLONG, "nazwa pliku jest za długa"},
      {SQLITE_IOERR, 0, "błąd bazy danych (kod 10)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(database_problem_text(DatabaseError("x", c.code, c.system_errno)), c.text) << c.code;
}

}  // namespace
}  // namespace zorvex
