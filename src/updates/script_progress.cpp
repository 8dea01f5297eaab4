/*
 * Turns a line of script output such as "Copying 45 %" into the update's overall progress, or into
 * nothing when no whole number stands before the first "%".
 */
#include "updates/script_progress.h"

#include <algorithm>
#include <charconv>

namespace zorvex {
namespace {

constexpr int SCRIPT_START = 30;
constexpr int SCRIPT_SPAN_TENTHS = 6;  // 0.6 of the script's own percentage

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<int> script_progress(std::string_view line) {
  const std::size_t percent = line.find('%');
  if (percent == std::string_view::npos) return std::nullopt;
  std::string_view before = line.substr(0, percent);
  while (!before.empty() && is_blank(before.back())) before.remove_suffix(1);
  std::size_t start = before.size();
  while (start > 0 && !is_blank(before[start - 1])) --start;
  const std::string_view piece = before.substr(start);

  long long value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The whole piece has to parse: "12.5%" stops at the dot and gives nothing, as do a bare "%" and
  // a number too large for long long.
  if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  const auto p = static_cast<int>(std::clamp<long long>(value, 0, 100));
  // Whole-number arithmetic, fraction dropped: 45 gives 30 + 270 / 10 = 57, and 99 gives 30 + 594
  // / 10 = 89.
  return SCRIPT_START + p * SCRIPT_SPAN_TENTHS / 10;
}

}  // namespace zorvex
