#pragma once

#include "state/sqlite_db.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace zorvex::devserver {

// Each account's notification document, kept whole as the launcher sent it: keys the server
// does not know stay as they are.
class NotificationStore {
 public:
  explicit NotificationStore(SqliteDb& db);

  std::optional<nlohmann::ordered_json> document(std::int64_t account_id);
  void save(std::int64_t account_id, const nlohmann::ordered_json& document);

 private:
  SqliteDb& db_;
};

}  // namespace zorvex::devserver
