#pragma once

#include "state/sqlite_db.h"

#include <cstdint>
#include <optional>

namespace zorvex::devserver {

// When each account was last seen asking the social endpoints, in seconds since the epoch.
class PresenceStore {
 public:
  explicit PresenceStore(SqliteDb& db);

  void touch(std::int64_t account_id, std::int64_t now_seconds);
  std::optional<std::int64_t> last_seen(std::int64_t account_id);

 private:
  SqliteDb& db_;
};

}  // namespace zorvex::devserver
