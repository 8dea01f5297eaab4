#include "core/time_text.h"

#include <fmt/format.h>

#include <ctime>

namespace zorvex {

namespace {

// The fields of `time` as local time or as UTC, microseconds only when they are non-zero.
std::string iso_text(SystemTime time, bool utc) {
  using namespace std::chrono;
  const auto since_epoch = time.time_since_epoch();
  auto secs = duration_cast<seconds>(since_epoch);
  auto micros = duration_cast<microseconds>(since_epoch - secs).count();
  if (micros < 0) {
    micros += 1'000'000;
    secs -= seconds(1);
  }
  const std::time_t t = secs.count();
  std::tm fields{};
  if (utc)
    gmtime_r(&t, &fields);
  else
    localtime_r(&t, &fields);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", fields.tm_year + 1900,
                                 fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                                 fields.tm_sec);
  if (micros != 0) text += fmt::format(".{:06}", micros);
  return text;
}

}  // namespace

std::string iso_local(SystemTime time) { return iso_text(time, false); }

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

// The date and time fields of "YYYY-MM-DDTHH:MM:SS[.ffffff]", checked, in `fields`.
bool read_fields(std::string_view text, std::tm& fields, int& micros) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':')
    return false;
  if (!read_int(text, 0, 4, year) || !read_int(text, 5, 2, month) || !read_int(text, 8, 2, day) ||
      !read_int(text, 11, 2, hour) || !read_int(text, 14, 2, minute) ||
      !read_int(text, 17, 2, second))
    return false;
  if (year < FIRST_YEAR || year > LAST_YEAR || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 60)
    return false;
  micros = 0;
  if (text.size() > 19) {
    if (text[19] != '.') return false;
    const std::string_view fraction = text.substr(20);
    if (fraction.empty() || fraction.size() > 6) return false;
    if (!read_int(text, 20, fraction.size(), micros)) return false;
    for (size_t i = fraction.size(); i < 6; ++i) micros *= 10;
  }
  fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  return true;
}

}  // namespace

std::optional<SystemTime> parse_iso_local(std::string_view text) {
  std::tm local{};
  int micros = 0;
  if (!read_fields(text, local, micros)) return std::nullopt;
  const std::time_t t = std::mktime(&local);
  if (t == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t) + std::chrono::microseconds(micros);
}

std::string iso_utc(SystemTime time) { return iso_text(time, true) + "+00:00"; }

std::optional<SystemTime> parse_iso_instant(std::string_view text) {
  const size_t zone = text.size() > 19 ? text.find_first_of("Z+-", 19) : std::string_view::npos;
  if (zone == std::string_view::npos) return parse_iso_local(text);
  int offset_minutes = 0;
  const std::string_view suffix = text.substr(zone);
  if (suffix != "Z") {
    int hours = 0, minutes = 0;
    if (suffix.size() != 6 || suffix[3] != ':' || !read_int(suffix, 1, 2, hours) ||
        !read_int(suffix, 4, 2, minutes) || hours > 23 || minutes > 59)
      return std::nullopt;
    offset_minutes = (suffix[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  std::tm fields{};
  int micros = 0;
  if (!read_fields(text.substr(0, zone), fields, micros)) return std::nullopt;
  const std::time_t t = timegm(&fields);
  if (t == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t) + std::chrono::microseconds(micros) -
         std::chrono::minutes(offset_minutes);
}

double epoch_seconds(SystemTime time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

SystemTime from_epoch_seconds(double seconds) {
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::duration<double>(seconds)));
}

}  // namespace zorvex
