/*
 * Turns the limit between the text a user types, the text in the database and a number. Typed and
 * stored text pass through the same parser, so a stored value outside the accepted range is
 * treated as unreadable and means no limit.
 */
#include "install/speed_limit_setting.h"

#include "core/console.h"
#include "core/text.h"
#include "storage/database.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace zorvex {

std::optional<double> parse_speed_limit(std::string_view text) {
  std::string number(trim(text));
  if (number.empty()) return 0.0;
  // std::from_chars takes only a dot as the decimal sign, whatever the locale.
  for (char& c : number)
    if (c == ',') c = '.';
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The end check refuses trailing text such as "5 MB" or "1,2,3". The finite check is needed for
  // "nan", which from_chars accepts and which both range comparisons would let through.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value) ||
      value < 0 || value > MAX_SPEED_LIMIT_MB)
    return std::nullopt;
  return value;
}

std::string speed_limit_text(double mb_per_second) {
  std::string text = fmt::format("{:g}", mb_per_second);
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

double stored_speed_limit_mb(const std::filesystem::path& db_path) {
  try {
    const std::string stored = Database(db_path).get_setting(SPEED_LIMIT_SETTING, "0");
    if (const auto limit = parse_speed_limit(stored)) return *limit;
    console::print("⚠️ Nieczytelny limit prędkości pobierania \"{}\" - bez limitu", stored);
  } catch (const DatabaseError& e) {
    console::print("⚠️ Nie można odczytać limitu prędkości pobierania: {}", e.what());
  }
  return 0;
}

bool store_speed_limit_mb(Database& db, double mb_per_second) {
  try {
    // Stored with a dot, unlike the field's text; the parser reads both.
    db.set_setting(SPEED_LIMIT_SETTING, fmt::format("{:g}", mb_per_second));
    return true;
  } catch (const DatabaseError& e) {
    console::print("❌ Nie można zapisać limitu prędkości pobierania: {}", e.what());
    return false;
  }
}

}  // namespace zorvex
