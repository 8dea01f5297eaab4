#pragma once

#include "media/weather_services.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace zorvex {

// What the detail window's fetch brought.
struct DetailWeather {
  enum class Source { OpenMeteo, TextWeather, Failed };
  Source source = Source::Failed;
  // OpenMeteo: the forecast document with `city_name` and `country` added; TextWeather: the
  // service's document.
  nlohmann::ordered_json document;
};

// Open-Meteo's full forecast for `city`, else the text-weather document, else Failed (also
// without a city). Blocking: runs on a worker.
DetailWeather fetch_detail_weather(WeatherServices& services, const std::string& city);

// The texts of the detail window's views, top to bottom.
struct CachedWeatherView {
  std::string place;        // "📍 Tarnów"
  std::string icon;
  std::string temperature;  // "12°C"
  std::string description;
  std::optional<std::string> humidity;  // "💧 Wilgotność: 65%"
  std::optional<std::string> wind;      // "🌬️ Wiatr: 11 km/h"
};

struct ForecastDayView {
  std::string title;                // "⛅ Wtorek, 02.07"
  std::string temperatures;         // "🌡️ 14.9°C ~ 27.2°C"
  std::optional<std::string> sun;   // the first day only: "🌅 Wschód: 04:45  🌇 Zachód: 21:33"
};

struct FullForecastView {
  std::string place;
  std::string icon;
  std::string temperature;
  std::string description;
  std::string humidity;  // "65%"
  std::string wind;      // "11 km/h"
  std::vector<ForecastDayView> days;  // at most FORECAST_DAYS
};

struct FallbackForecastView {
  std::string place;
  std::string icon;
  std::string temperature;              // "9°C"
  std::optional<std::string> feels_like;  // "Odczuwalna: 8°C" when it differs
  std::string description;
  std::string today;                    // "📈 Dziś: 1°C ~ 11°C"
  std::string humidity, wind, pressure, uv_index;  // "58%", "8 km/h SW", "1018 hPa", "0"
  std::string sunrise, sunset;          // "🌅 Wschód: 06:49 AM", "🌇 Zachód: 07:49 PM"
};

inline constexpr std::size_t FORECAST_DAYS = 5;

// The card's reading is worth showing when it has a temperature other than "?".
bool has_cached_temperature(const nlohmann::ordered_json& reading);
CachedWeatherView cached_weather_view(const nlohmann::ordered_json& reading, const std::string& city);
FullForecastView full_forecast_view(const nlohmann::ordered_json& document);
FallbackForecastView fallback_forecast_view(const nlohmann::ordered_json& document,
                                            const std::string& city);

// "Poniedziałek" to "Niedziela" for a year-month-day date; nothing when it does not parse.
std::optional<std::string> polish_day_name(std::string_view date);

// Fetches since the window opened or the counter was reset; every sixth ends with the notice.
class RefreshLimit {
 public:
  static constexpr int ALLOWED = 5;
  void count_fetch() { ++fetches_; }
  // After a fetch: true (and the count starts again) when the notice is due.
  bool notice_due() {
    if (fetches_ <= ALLOWED) return false;
    fetches_ = 0;
    return true;
  }
  void reset() { fetches_ = 0; }

 private:
  int fetches_ = 0;
};

}  // namespace zorvex
