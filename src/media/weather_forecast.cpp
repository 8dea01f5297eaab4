/*
 * Turns weather answers into the texts of the detail window. fetch_detail_weather asks Open-Meteo
 * for a geocoded forecast and falls back to the text-weather service; the Source it returns tells
 * which view function suits the document. The three view functions read JSON through small lookups
 * that give a shared null for a missing part, so an incomplete document still yields a view, with
 * "?" or a Polish default text in the gaps.
 */
#include "media/weather_forecast.h"

#include "core/console.h"
#include "media/weather_reading.h"
#include "media/weather_tables.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;

// The null that the lookups below return by reference. It has static storage, so a chain such as
// field(field(document, "daily"), "time") stays valid when the first step finds nothing.
const Json MISSING;

// Returns a reference into `object` without copying, so the result lasts only as long as the
// document. A null or a list passed as `object` gives MISSING, which is what lets calls be nested
// without checks in between.
const Json& field(const Json& object, const char* key) {
  if (!object.is_object()) return MISSING;
  const auto it = object.find(key);
  return it == object.end() ? MISSING : *it;
}

// An index past the end gives MISSING, so a daily list shorter than the list of dates shows "?"
// for its absent days.
const Json& item(const Json& list, std::size_t index) {
  return list.is_array() && index < list.size() ? list[index] : MISSING;
}

// The first element's `value`, as the text-weather service nests its texts.
const Json& nested_value(const Json& list) { return field(item(list, 0), "value"); }

std::string text_or_question(const Json& value) { return weather_value_text(value).value_or("?"); }

// truncated_number throws for a null or a non-numeric text; here that becomes "?" so one bad value
// does not cost the whole view. 12.9 gives "12".
std::string truncated_or_question(const Json& value) {
  try {
    return truncated_number(value);
  } catch (const std::exception&) {
    return "?";
  }
}

std::string with_country(std::string place, const std::string& country) {
  return country.empty() ? place : place + ", " + country;
}

// "2024-07-02T04:45" gives "04:45". A text without a "T" is returned whole, and a missing value
// gives an empty text.
std::string time_after_t(const Json& value) {
  const std::string text = weather_value_text(value).value_or("");
  const auto t = text.find('T');
  return t == std::string::npos ? text : text.substr(t + 1);
}

std::optional<std::chrono::year_month_day> parse_date(std::string_view date) {
  int year = 0;
  unsigned month = 0, day = 0;
  char tail = 0;
  // The length test refuses short forms such as "2024-7-2". The extra %c catches leftovers:
  // "2024-07-2x" has ten characters, but it fills four fields and so fails the comparison with 3.
  if (date.size() != 10 || std::sscanf(std::string(date).c_str(), "%4d-%2u-%2u%c", &year, &month, &day, &tail) != 3)
    return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month),
                                        std::chrono::day(day)};
  // Digits in the right places may still name no real day, such as 2023-02-30. Converting that to
  // sys_days would give a weekday of some other date.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

}  // namespace

std::optional<std::string> polish_day_name(std::string_view date) {
  static constexpr std::array<const char*, 7> NAMES = {"Niedziela", "Poniedziałek", "Wtorek", "Środa",
                                                       "Czwartek", "Piątek", "Sobota"};
  const auto ymd = parse_date(date);
  if (!ymd) return std::nullopt;
  // c_encoding() counts from 0 for Sunday to 6 for Saturday, so NAMES must start with "Niedziela".
  // For 2024-07-02 it is 2, which gives "Wtorek".
  return NAMES[std::chrono::weekday(std::chrono::sys_days(*ymd)).c_encoding()];
}

// Up to three requests run one after another, each given DETAIL_TIMEOUT anew. No place, no
// forecast or an exception from Open-Meteo all lead on to the text-weather request.
DetailWeather fetch_detail_weather(WeatherServices& services, const std::string& city) {
  if (city.empty()) return {};
  try {
    const GeocodeAnswer found = services.geocode(city, WeatherServices::DETAIL_TIMEOUT);
    if (found.place) {
      // `true` asks for the daily lists that full_forecast_view reads. The two fields added below
      // are not part of the forecast answer, which knows only coordinates; an unnamed place takes
      // the city as the caller gave it.
      if (auto forecast = services.forecast(*found.place, true, WeatherServices::DETAIL_TIMEOUT)) {
        (*forecast)["city_name"] = found.place->name.empty() ? city : found.place->name;
        (*forecast)["country"] = found.place->country;
        return {DetailWeather::Source::OpenMeteo, std::move(*forecast)};
      }
    }
  } catch (const std::exception& e) {
    // A coordinate that is not a number arrives here as an exception from forecast(). It is
    // printed and not passed on, so the second service still gets its turn.
    console::print("Open-Meteo failed: {}", e.what());
  }
  if (auto document = services.text_weather(city, WeatherServices::DETAIL_TIMEOUT))
    return {DetailWeather::Source::TextWeather, std::move(*document)};
  return {};
}

// The card builders write "?" when the service sent no temperature, and an empty reading has no
// `temp` at all. Both count as nothing to show.
bool has_cached_temperature(const Json& reading) {
  const Json& temp = field(reading, "temp");
  return !temp.is_null() && !(temp.is_string() && temp.get<std::string>() == "?");
}

// Accepts readings from either card builder: numbers from Open-Meteo, texts from the text-weather
// service. The latter carry no `city`, so the name passed in is used, and "Twoja lokalizacja" when
// that is empty too.
CachedWeatherView cached_weather_view(const Json& reading, const std::string& city) {
  std::string place = weather_value_text(field(reading, "city")).value_or("");
  if (place.empty()) place = city.empty() ? "Twoja lokalizacja" : city;
  const std::string description = weather_value_text(field(reading, "desc")).value_or("");
  CachedWeatherView view;
  view.place = "📍 " + with_country(place, weather_value_text(field(reading, "country")).value_or(""));
  view.icon = condition_text_emoji(description);
  view.temperature = truncated_or_question(field(reading, "temp")) + "°C";
  view.description = description.empty() ? "Brak danych" : description;
  const auto humidity = weather_value_text(field(reading, "humidity"));
  // Humidity and wind are left unset when missing or "?", unlike the temperature, which then reads
  // "?°C".
  if (humidity && *humidity != "?") view.humidity = fmt::format("💧 Wilgotność: {}%", *humidity);
  const auto wind = weather_value_text(field(reading, "wind_speed"));
  if (wind && *wind != "?") view.wind = fmt::format("🌬️ Wiatr: {} km/h", truncated_or_question(field(reading, "wind_speed")));
  return view;
}

FullForecastView full_forecast_view(const Json& document) {
  const Json& current = field(document, "current_weather");
  const Json& code = field(current, "weathercode");
  // A missing or non-numeric code is looked up as 0, so the lookup gets a number in any case.
  const WeatherCondition condition = weather_code_condition(code.is_number() ? code.get<long>() : 0);
  const Json& wind = field(current, "windspeed");
  FullForecastView view;
  view.place = "📍 " + with_country(weather_value_text(field(document, "city_name")).value_or(""),
                                   weather_value_text(field(document, "country")).value_or(""));
  view.icon = condition.emoji;
  view.temperature = truncated_or_question(field(current, "temperature")) + "°C";
  view.description = condition.description;
  // Humidity is the first entry of the hourly list, the same entry card_from_forecast takes for
  // the card.
  view.humidity = text_or_question(item(field(field(document, "hourly"), "relativehumidity_2m"), 0)) + "%";
  view.wind = truncated_or_question(wind) + " km/h";

  const Json& daily = field(document, "daily");
  const Json& dates = field(daily, "time");
  // Seven dates give five days and three give three. Without a list of dates the count is 0 and
  // the view has no days.
  const std::size_t days = dates.is_array() ? std::min(dates.size(), FORECAST_DAYS) : 0;
  for (std::size_t i = 0; i < days; ++i) {
    // The daily lists run in parallel: index i means the same day in each of them as in `time`.
    const Json& day_code = item(field(daily, "weathercode"), i);
    const std::string emoji(weather_code_condition(day_code.is_number() ? day_code.get<long>() : 0).emoji);
    const std::string date = weather_value_text(dates[i]).value_or("");
    ForecastDayView day;
    const auto name = polish_day_name(date);
    // The substr calls rely on the name: polish_day_name gives one only for a ten-character date,
    // so positions 5 and 8 exist. "2024-07-02" becomes "Wtorek, 02.07", and an unparsed date is
    // shown as it came.
    day.title = name ? fmt::format("{} {}, {}.{}", emoji, *name, date.substr(8, 2), date.substr(5, 2))
                     : fmt::format("{} {}", emoji, date);
    day.temperatures = fmt::format("🌡️ {}°C ~ {}°C", text_or_question(item(field(daily, "temperature_2m_min"), i)),
                                   text_or_question(item(field(daily, "temperature_2m_max"), i)));
    const Json& sunrise = item(field(daily, "sunrise"), i);
    if (i == 0 && !sunrise.is_null())
      day.sun = fmt::format("🌅 Wschód: {}  🌇 Zachód: {}", time_after_t(sunrise),
                            time_after_t(item(field(daily, "sunset"), i)));
    view.days.push_back(std::move(day));
  }
  return view;
}

// Each block of this document is a list whose first element counts, and texts are nested once more
// as [{"value": ...}], hence the item and nested_value calls. Numbers are shown as sent, without
// truncation.
FallbackForecastView fallback_forecast_view(const Json& document, const std::string& city) {
  const Json& current = item(field(document, "current_condition"), 0);
  const Json& area = item(field(document, "nearest_area"), 0);
  const Json& today = item(field(document, "weather"), 0);
  const Json& astronomy = item(field(today, "astronomy"), 0);

  std::string place = weather_value_text(nested_value(field(area, "areaName"))).value_or("");
  const std::string country = weather_value_text(nested_value(field(area, "country"))).value_or("");
  if (place.empty()) place = city.empty() ? "Twoja lokalizacja" : city;
  const std::string condition =
      weather_value_text(nested_value(field(current, "lang_pl"))).value_or("");
  const std::string temperature = text_or_question(field(current, "temp_C"));
  const std::string feels_like = text_or_question(field(current, "FeelsLikeC"));

  FallbackForecastView view;
  view.place = "📍 " + with_country(place, country);
  view.icon = condition_text_emoji(condition);
  view.temperature = temperature + "°C";
  // The comparison is between texts, so "9" and "8" give the extra line, while two equal values,
  // or two missing ones that both read "?", give none.
  if (feels_like != temperature) view.feels_like = fmt::format("Odczuwalna: {}°C", feels_like);
  view.description = condition.empty() ? "Brak danych" : condition;
  view.today = fmt::format("📈 Dziś: {}°C ~ {}°C", text_or_question(field(today, "mintempC")),
                           text_or_question(field(today, "maxtempC")));
  view.humidity = text_or_question(field(current, "humidity")) + "%";
  view.wind = fmt::format("{} km/h {}", text_or_question(field(current, "windspeedKmph")),
                          text_or_question(field(current, "winddir16Point")));
  view.pressure = text_or_question(field(current, "pressure")) + " hPa";
  view.uv_index = text_or_question(field(current, "uvIndex"));
  view.sunrise = "🌅 Wschód: " + text_or_question(field(astronomy, "sunrise"));
  view.sunset = "🌇 Zachód: " + text_or_question(field(astronomy, "sunset"));
  return view;
}

}  // namespace zorvex
