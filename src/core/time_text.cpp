#include "core/time_text.h"

#include <fmt/format.h>

#include <ctime>

namespace zorvex {

std::string iso_local(SystemTime time) {
  using namespace std::chrono;
  const auto since_epoch = time.time_since_epoch();
  auto secs = duration_cast<seconds>(since_epoch);
  auto micros = duration_cast<microseconds>(since_epoch - secs).count();
  if (micros < 0) {
    micros += 1'000'000;
    secs -= seconds(1);
  }
  const std::time_t t = secs.count();
  std::tm local{};
  localtime_r(&t, &local);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900,
                                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                 local.tm_sec);
  if (micros != 0) text += fmt::format(".{:06}", micros);
  return text;
}

std::string iso_now() { return iso_local(std::chrono::system_clock::now()); }

namespace {

// The years whose every instant a system_clock time point holds (nanoseconds since 1970 in 64
// bits reach from September 1677 to April 2262).
constexpr int FIRST_YEAR = 1678;
constexpr int LAST_YEAR = 2261;

// Digits only, so a sign is refused.
bool read_int(std::string_view text, size_t pos, size_t len, int& out) {
  if (pos + len > text.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

std::optional<SystemTime> parse_iso_local(std::string_view text) {
  std::tm local{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':')
    return std::nullopt;
  if (!read_int(text, 0, 4, year) || !read_int(text, 5, 2, month) || !read_int(text, 8, 2, day) ||
      !read_int(text, 11, 2, hour) || !read_int(text, 14, 2, minute) ||
      !read_int(text, 17, 2, second))
    return std::nullopt;
  if (year < FIRST_YEAR || year > LAST_YEAR || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  int micros = 0;
  if (text.size() > 19) {
    if (text[19] != '.') return std::nullopt;
    const std::string_view fraction = text.substr(20);
    if (fraction.empty() || fraction.size() > 6) return std::nullopt;
    if (!read_int(text, 20, fraction.size(), micros)) return std::nullopt;
    for (size_t i = fraction.size(); i < 6; ++i) micros *= 10;
  }
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  if (t == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t) + std::chrono::microseconds(micros);
}

double epoch_seconds(SystemTime time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

SystemTime from_epoch_seconds(double seconds) {
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::duration<double>(seconds)));
}

}  // namespace zorvex
