#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Time stamps the launcher writes: local time, ISO 8601, no zone, "T" between date and time,
// microseconds only when they are non-zero (2025-03-01T14:05:09.123456).
namespace zorvex {

using SystemTime = std::chrono::system_clock::time_point;

std::string iso_local(SystemTime time);
std::string iso_now();

// Reads the forms above (with or without fraction, "T" or blank separator) as local time.
std::optional<SystemTime> parse_iso_local(std::string_view text);

// Times from other clocks carry their offset. iso_utc writes the form with "+00:00";
// parse_iso_instant reads a trailing "Z" or "±HH:MM", and a time without one as local time, so
// times of either form compare as the instants they name.
std::string iso_utc(SystemTime time);
std::optional<SystemTime> parse_iso_instant(std::string_view text);

// An ISO 8601 date-time as others write it: a date, optionally "T" or a blank and hours:minutes
// with optional seconds and fraction (up to microseconds), optionally a zone ("Z" or "±HH:MM").
// parse_iso_local and parse_iso_instant read the forms with seconds through it.
struct IsoDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
  bool has_time = false;
  bool has_seconds = false;
  std::optional<int> offset_minutes;  // east of UTC; none: local time

  // The instant it names: by its zone, or as local time without one. None for a local time
  // that does not exist.
  std::optional<SystemTime> instant() const;
  // The wall-clock time to show here: a time with a zone in local time, one without as written.
  IsoDateTime shown_locally() const;
};

std::optional<IsoDateTime> read_iso_date_time(std::string_view text);

// Seconds since the epoch, with fraction.
double epoch_seconds(SystemTime time);
SystemTime from_epoch_seconds(double seconds);

}  // namespace zorvex
