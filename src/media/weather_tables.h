#pragma once

#include <string>
#include <string_view>

namespace zorvex {

struct WeatherCondition {
  std::string_view description;
  std::string_view emoji;
};

// A WMO weather code as Open-Meteo sends it; any code outside the table is "Nieznane" with "🌡️".
WeatherCondition weather_code_condition(long code);

// The emoji for a condition text (the text-weather service's Polish words, or a cached reading's
// description): the first rule whose keywords occur in the lower-cased text, so "częściowe
// zachmurzenie" is partly cloudy before it is cloudy. An empty or unmatched text gives "🌡️".
std::string_view condition_text_emoji(std::string_view text);

}  // namespace zorvex
