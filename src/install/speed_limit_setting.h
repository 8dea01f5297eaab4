#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

class Database;

// The download speed limit as the settings keep it: MB/s as text in the database's settings.
inline constexpr std::string_view SPEED_LIMIT_SETTING = "download_speed_limit_mb";
inline constexpr double MAX_SPEED_LIMIT_MB = 10000;
inline constexpr std::string_view SPEED_LIMIT_INVALID_TEXT =
    "Limit prędkości to liczba MB/s od 0 do 10000 (0 - bez limitu)";

// "5", "2,5" or "2.5" (blanks around it allowed); "" and "0" mean no limit. Nothing for any
// other text, a negative value or one above MAX_SPEED_LIMIT_MB.
std::optional<double> parse_speed_limit(std::string_view text);
// As the field shows it: "0", "5", "2,5".
std::string speed_limit_text(double mb_per_second);

// The stored limit; no limit when it is missing, unreadable or the database fails (with a
// console line).
double stored_speed_limit_mb(const std::filesystem::path& db_path);
// Stores the limit; false, with a console line, when the database refuses.
bool store_speed_limit_mb(Database& db, double mb_per_second);

}  // namespace zorvex
