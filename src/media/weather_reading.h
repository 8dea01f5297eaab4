#pragma once

#include "media/weather_services.h"

#include <nlohmann/json.hpp>

#include <string>

namespace zorvex {

// What the weather card shows after a fetch, and the reading it keeps for the detail window.
struct CardWeather {
  enum class Source { OpenMeteo, TextWeather, NoData, Failed };
  Source source = Source::NoData;
  std::string icon;         // empty: keep the one shown
  std::string temperature;  // "12°", "?°", "--°", "🌡️"
  std::string description;  // at most 25 characters
  std::string humidity;     // "💧 65%"; empty: keep the one shown
  std::string wind;         // "🌬️ 11 km/h" or "🌬️ -- km/h"; empty: keep the one shown
  // OpenMeteo: temp, wind_speed, humidity, desc, city, lat, lon; TextWeather: temp, humidity,
  // wind_speed, desc. Empty otherwise.
  nlohmann::ordered_json reading = nlohmann::ordered_json::object();
};

// The longest description the card shows.
inline constexpr std::size_t CARD_DESCRIPTION_LENGTH = 25;

// The card's fetch for `city`: Open-Meteo, else the text-weather service, else "Brak danych";
// an unexpected answer (a coordinate or a temperature that is no number) is "Błąd połączenia".
// Blocking: runs on a worker.
CardWeather fetch_card_weather(WeatherServices& services, const std::string& city);

// The card's view of a forecast document (card form) for a geocoded place. Throws
// std::invalid_argument for a temperature that is no number.
CardWeather card_from_forecast(const WeatherPlace& place, const nlohmann::ordered_json& forecast);
// The card's view of a text-weather document.
CardWeather card_from_text_weather(const nlohmann::ordered_json& document);

// A number shown truncated towards zero: 12.9 → "12", -0.7 → "0". Throws std::invalid_argument
// for a value that is no number (a text holding one counts).
std::string truncated_number(const nlohmann::ordered_json& value);

// The first `count` characters of UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace zorvex
