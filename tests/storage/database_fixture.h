#pragma once

#include "storage/connection_pool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zorvex::testing {

// A database file of its own per test; this thread's connection to it is closed afterwards so
// that no test inherits another's connection.
class DatabaseTest : public ::testing::Test {
 protected:
  void TearDown() override { ConnectionPool::for_path(db_path).close_all(); }

  TempDir dir;
  const std::filesystem::path db_path = dir / "launcher.db";
};

}  // namespace zorvex::testing
