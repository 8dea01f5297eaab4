/*
 * Reads one result row by column name and converts the stored variant to the type the caller asks
 * for. Both conversions go through operator[], so an unknown name throws there, while a NULL
 * becomes an empty text or zero.
 */
#include "storage/db_row.h"

#include "storage/database_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace zorvex {

DbRow::DbRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<DbValue> values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

const DbValue& DbRow::operator[](std::string_view column) const {
  // The match is case-sensitive, and when two columns share a name the leftmost one wins.
  const auto found = std::find(columns_->begin(), columns_->end(), column);
  if (found == columns_->end()) throw DatabaseError(fmt::format("no such column: {}", column));
  return values_.at(static_cast<std::size_t>(found - columns_->begin()));
}

bool DbRow::is_null(std::string_view column) const {
  return std::holds_alternative<std::nullptr_t>((*this)[column]);
}

std::string DbRow::text(std::string_view column) const {
  const DbValue& value = (*this)[column];
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return fmt::format("{}", *d);
  return {};
}

std::int64_t DbRow::integer(std::string_view column) const {
  const DbValue& value = (*this)[column];
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  // The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (const auto* d = std::get_if<double>(&value)) return static_cast<std::int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&value)) {
    // Like SQLite's own cast: the leading whole number, 0 when there is none.
    std::int64_t parsed = 0;
    // With no leading number from_chars leaves parsed alone, hence its start at 0: "12abc" gives
    // 12, "abc" gives 0.
    std::from_chars(s->data(), s->data() + s->size(), parsed);
    return parsed;
  }
  return 0;
}

}  // namespace zorvex
