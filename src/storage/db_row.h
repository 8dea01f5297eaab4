#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorvex {

using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// One result row; columns are read by name.
class DbRow {
 public:
  DbRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<DbValue> values);
  const DbValue& operator[](std::string_view column) const;  // throws DatabaseError if absent
  bool is_null(std::string_view column) const;
  std::string text(std::string_view column) const;      // NULL as "", numbers as their text
  std::int64_t integer(std::string_view column) const;  // NULL as 0
  const std::vector<DbValue>& values() const { return values_; }

 private:
  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<DbValue> values_;
};

}  // namespace zorvex
