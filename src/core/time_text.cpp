/*
 * Converts between time points, ISO 8601 text and seconds since 1970. Reading has two stages:
 * read_iso_date_time() checks the text and fills the fields of an IsoDateTime, and instant() turns
 * them into a time point, by their offset if there is one and as local time otherwise.
 * parse_iso_local() and parse_iso_instant() join the two stages and differ in the forms they
 * accept. Writing goes through iso_text() for local time and UTC alike.
 */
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
  // duration_cast rounds toward zero, so times before 1970 leave a negative rest: -0.25 s gives 0
  // s and -250000, turned here into second -1 and 750000.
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
  // The zeros matter: 1500 microseconds written as ".1500" would read back as 150000.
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
  // out is overwritten even when the read fails. Callers pass at most six digits, so an int cannot
  // overflow.
  out = 0;
  for (size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // By this rule 2000 is a leap year and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

std::optional<IsoDateTime> read_iso_date_time(std::string_view text) {
  IsoDateTime read;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !read_int(text, 0, 4, read.year) ||
      !read_int(text, 5, 2, read.month) || !read_int(text, 8, 2, read.day))
    return std::nullopt;
  // The year is bounded so that instant() stays within the clock's range, and the month is checked
  // before days_in_month() uses it as an index.
  if (read.year < FIRST_YEAR || read.year > LAST_YEAR || read.month < 1 || read.month > 12 ||
      read.day < 1 || read.day > days_in_month(read.year, read.month))
    return std::nullopt;
  size_t pos = 10;
  if (pos == text.size()) return read;
  if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
  // The length test comes first, so text[pos + 3] is within the text.
  if (pos + 6 > text.size() || text[pos + 3] != ':' || !read_int(text, pos + 1, 2, read.hour) ||
      !read_int(text, pos + 4, 2, read.minute) || read.hour > 23 || read.minute > 59)
    return std::nullopt;
  read.has_time = true;
  pos += 6;
  if (pos < text.size() && text[pos] == ':') {
    // Second 60 admits a leap second; timegm and mktime carry it into the next minute.
    if (!read_int(text, pos + 1, 2, read.second) || read.second > 60) return std::nullopt;
    read.has_seconds = true;
    pos += 3;
    if (pos < text.size() && text[pos] == '.') {
      size_t digits = 0;
      while (pos + 1 + digits < text.size() && text[pos + 1 + digits] >= '0' &&
             text[pos + 1 + digits] <= '9')
        ++digits;
      // More than six digits are refused, not rounded.
      if (digits == 0 || digits > 6 || !read_int(text, pos + 1, digits, read.micros))
        return std::nullopt;
      // Scales the fraction to microseconds: ".25" is read as 25 and multiplied by ten four times,
      // giving 250000.
      for (size_t i = digits; i < 6; ++i) read.micros *= 10;
      pos += 1 + digits;
    }
  }
  if (pos == text.size()) return read;
  if (text[pos] == 'Z' && pos + 1 == text.size()) {
    read.offset_minutes = 0;
    return read;
  }
  if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
  const int sign = text[pos] == '-' ? -1 : 1;
  const std::string_view zone = text.substr(pos + 1);
  int hours = 0, minutes = 0;
  // Only the form "+02:00" passes; "+02" and "+0200" are refused.
  if (zone.size() != 5 || zone[2] != ':' || !read_int(zone, 0, 2, hours) ||
      !read_int(zone, 3, 2, minutes) || hours > 23 || minutes > 59)
    return std::nullopt;
  // The sign covers the minutes too: "-05:30" gives -330.
  read.offset_minutes = sign * (hours * 60 + minutes);
  return read;
}

std::optional<SystemTime> IsoDateTime::instant() const {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  std::time_t t = 0;
  if (offset_minutes) {
    // timegm takes the fields as UTC, so the offset is subtracted: 14:00+02:00 is 12:00 UTC.
    t = timegm(&fields) - static_cast<std::time_t>(*offset_minutes) * 60;
  } else {
    // -1 lets mktime work out whether summer time applies on that date; 0 would claim that it does
    // not.
    fields.tm_isdst = -1;
    t = std::mktime(&fields);
    if (t == -1) return std::nullopt;
  }
  return std::chrono::system_clock::from_time_t(t) + std::chrono::microseconds(micros);
}

IsoDateTime IsoDateTime::shown_locally() const {
  if (!offset_minutes) return *this;
  const auto at = instant();
  if (!at) return *this;
  const std::time_t t = std::chrono::system_clock::to_time_t(*at);
  std::tm local{};
  localtime_r(&t, &local);
  // Starting from a copy keeps what localtime_r does not supply, such as the microseconds.
  IsoDateTime shown = *this;
  shown.year = local.tm_year + 1900;
  shown.month = local.tm_mon + 1;
  shown.day = local.tm_mday;
  shown.hour = local.tm_hour;
  shown.minute = local.tm_min;
  shown.second = local.tm_sec;
  // The fields are local now; an offset left in place would make instant() shift them by it.
  shown.offset_minutes.reset();
  return shown;
}

std::optional<SystemTime> parse_iso_local(std::string_view text) {
  // The launcher's own form: seconds always, never a zone.
  const auto read = read_iso_date_time(text);
  // Text with an offset is refused here even if it names the local zone.
  if (!read || !read->has_seconds || read->offset_minutes) return std::nullopt;
  return read->instant();
}

// The explicit offset makes parse_iso_instant() read the text back as UTC; without it the fields
// would count as local time.
std::string iso_utc(SystemTime time) { return iso_text(time, true) + "+00:00"; }

std::optional<SystemTime> parse_iso_instant(std::string_view text) {
  const auto read = read_iso_date_time(text);
  // A zone is optional: without one, instant() takes the fields as local time.
  if (!read || !read->has_seconds) return std::nullopt;
  return read->instant();
}

double epoch_seconds(SystemTime time) {
  // For present-day times a double resolves about a quarter of a microsecond, so nanoseconds do
  // not survive the round trip.
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

SystemTime from_epoch_seconds(double seconds) {
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::duration<double>(seconds)));
}

}  // namespace zorvex
