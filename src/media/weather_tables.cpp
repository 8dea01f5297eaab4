/*
 * Maps weather to a description and an emoji in two ways: by numeric code through an exact table,
 * and by words found in a condition text through ordered rules. Both tables are constant and both
 * lookups fall back to "🌡️", so callers get an emoji for any input.
 */
#include "media/weather_tables.h"

#include "core/text.h"

#include <array>
#include <initializer_list>

namespace zorvex {
namespace {

struct CodeRow {
  long code;
  WeatherCondition condition;
};

// The -1 row must stay last, since weather_code_condition returns the last row for an unknown
// code. Adding a row means raising the array size; a size that is too large would put empty rows
// at the end and make one of them the fallback.
constexpr std::array<CodeRow, 22> CODES{{
    {0, {"Słonecznie", "☀️"}},
    {1, {"Głównie słonecznie", "🌤️"}},
    {2, {"Częściowe zachmurzenie", "⛅"}},
    {3, {"Zachmurzenie", "☁️"}},
    {45, {"Mgła", "🌫️"}},
    {48, {"Mgła", "🌫️"}},
    {51, {"Lekka mżawka", "🌦️"}},
    {53, {"Mżawka", "🌧️"}},
    {55, {"Gęsta mżawka", "🌧️"}},
    {61, {"Lekki deszcz", "🌦️"}},
    {63, {"Deszcz", "🌧️"}},
    {65, {"Ulewny deszcz", "🌧️"}},
    {71, {"Lekki śnieg", "❄️"}},
    {73, {"Śnieg", "❄️"}},
    {75, {"Intensywny śnieg", "❄️"}},
    {80, {"Przelotne opady", "🌦️"}},
    {81, {"Przelotne opady", "🌧️"}},
    {82, {"Gwałtowne opady", "🌧️"}},
    {95, {"Burza", "⛈️"}},
    {96, {"Burza z gradem", "⛈️"}},
    {99, {"Burza z gradem", "⛈️"}},
    {-1, {"Nieznane", "🌡️"}},
}};

// An initializer_list does not own its words, so a rule must sit in a table that lives as long as
// it is used, like the static one below.
struct TextRule {
  std::initializer_list<std::string_view> keywords;
  std::string_view emoji;
};

// The first matching rule wins, so order decides mixed texts: "rain with thunder" gives "🌧️"
// because rain stands before thunder. Keywords must be in lower case, as the text is lowered
// before the search; a stem such as "słonecz" covers several endings.
const std::array<TextRule, 8>& text_rules() {
  static const std::array<TextRule, 8> rules{{
      {{"słonecz", "sunny", "clear"}, "☀️"},
      {{"częściowe zachmurzenie", "partly cloudy"}, "⛅"},
      {{"zachmurzenie", "cloud", "overcast"}, "☁️"},
      {{"deszcz", "rain", "drizzle", "shower"}, "🌧️"},
      {{"śnieg", "snow"}, "❄️"},
      {{"burza", "thunder", "storm"}, "⛈️"},
      {{"mgła", "fog", "mist"}, "🌫️"},
      {{"wiatr", "wind"}, "💨"},
  }};
  return rules;
}

constexpr std::string_view NO_MATCH = "🌡️";

}  // namespace

WeatherCondition weather_code_condition(long code) {
  for (const CodeRow& row : CODES)
    if (row.code == code) return row.condition;
  // Code 4, for example, matches no row and gets "Nieznane".
  return CODES.back().condition;
}

std::string_view condition_text_emoji(std::string_view text) {
  const std::string lower = utf8_lower(text);
  if (lower.empty()) return NO_MATCH;
  for (const TextRule& rule : text_rules())
    for (std::string_view keyword : rule.keywords)
      if (lower.find(keyword) != std::string::npos) return rule.emoji;
  return NO_MATCH;
}

}  // namespace zorvex
