/*
 * Builds what the weather card shows from a service's answer, together with a `reading` kept for
 * later use by the detail window. fetch_card_weather makes the requests and passes the document to
 * the builder for its format; both builders look values up by path and get a shared null where
 * something is missing. Number truncation and UTF-8 shortening are public because other code
 * formats its texts with them too.
 */
#include "media/weather_reading.h"

#include "core/console.h"
#include "core/text.h"
#include "media/weather_tables.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;

// Follows the keys downwards and stops with a null at the first step that is no object or lacks
// the key. The static null keeps the returned reference valid after the call.
const Json& at_path(const Json& object, std::initializer_list<const char*> keys) {
  static const Json missing;
  const Json* current = &object;
  for (const char* key : keys) {
    if (!current->is_object()) return missing;
    const auto it = current->find(key);
    if (it == current->end()) return missing;
    current = &*it;
  }
  return *current;
}

// An empty list is tested for because front() on it is undefined; it gives the null, as a value
// that is no list does.
const Json& first_of(const Json& list) {
  static const Json missing;
  return list.is_array() && !list.empty() ? list.front() : missing;
}

std::string text_or_question(const Json& value) { return weather_value_text(value).value_or("?"); }

}  // namespace

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // Each round takes one lead byte and then its continuation bytes, those of the form 10xxxxxx, so
  // a letter is never cut in half. For "Mżawka" and a count of 2, `end` goes from 1 to 3, because
  // "ż" takes two bytes. A shorter text is returned whole.
  for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

std::string truncated_number(const Json& value) {
  double number = 0;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    const std::string text = value.get<std::string>();
    std::size_t used = 0;
    try {
      number = std::stod(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The whole text has to be the number: "12 km" stops after 2 of 5 characters and is refused.
    // An empty or out-of-range text makes stod throw, which leaves `used` at 0 and ends here as
    // well.
    if (used == 0 || used != text.size()) throw std::invalid_argument("wartość nie jest liczbą: " + text);
  } else {
    throw std::invalid_argument("wartość nie jest liczbą");
  }
  // stod accepts "nan" and "inf", and neither has a value as a long long, so they must be stopped
  // before the cast.
  if (!std::isfinite(number)) throw std::invalid_argument("wartość nie jest liczbą");
  // The integer type also drops the sign of a negative zero: -0.7 truncates to -0.0, which would
  // print as "-0" if it stayed a double.
  return fmt::format("{}", static_cast<long long>(std::trunc(number)));
}

// A missing temperature or wind gets a placeholder, but one that is present and not numeric makes
// truncated_number throw, and the exception leaves this function.
CardWeather card_from_forecast(const WeatherPlace& place, const Json& forecast) {
  const Json& current = at_path(forecast, {"current_weather"});
  const Json& temperature = at_path(current, {"temperature"});
  const Json& wind = at_path(current, {"windspeed"});
  const Json& code = at_path(current, {"weathercode"});
  const Json& humidity = first_of(at_path(forecast, {"hourly", "relativehumidity_2m"}));
  const WeatherCondition condition = weather_code_condition(code.is_number() ? code.get<long>() : 0);

  CardWeather card;
  card.source = CardWeather::Source::OpenMeteo;
  card.icon = condition.emoji;
  card.temperature = (temperature.is_null() ? "?" : truncated_number(temperature)) + "°";
  card.description = first_characters(condition.description, CARD_DESCRIPTION_LENGTH);
  card.humidity = fmt::format("💧 {}%", text_or_question(humidity));
  card.wind = wind.is_null() ? "🌬️ -- km/h" : fmt::format("🌬️ {} km/h", truncated_number(wind));
  // The reading keeps the values untruncated and the description at full length; only the card's
  // own texts are shortened. "?" marks a gap, and has_cached_temperature looks for exactly that
  // text.
  card.reading = {{"temp", temperature.is_null() ? Json("?") : temperature},
                  {"wind_speed", wind.is_null() ? Json("?") : wind},
                  {"humidity", humidity.is_null() ? Json("?") : humidity},
                  {"desc", condition.description},
                  {"city", place.name},
                  {"lat", place.latitude},
                  {"lon", place.longitude}};
  return card;
}

// Does not use truncated_number, so values appear as the service wrote them and a non-numeric
// temperature raises no exception here.
CardWeather card_from_text_weather(const Json& document) {
  const Json& current = first_of(at_path(document, {"current_condition"}));
  const std::string temperature = text_or_question(at_path(current, {"temp_C"}));
  const std::string humidity = text_or_question(at_path(current, {"humidity"}));
  const auto wind = weather_value_text(at_path(current, {"windspeedKmph"}));
  const std::string condition =
      weather_value_text(at_path(first_of(at_path(current, {"lang_pl"})), {"value"})).value_or("");

  CardWeather card;
  card.source = CardWeather::Source::TextWeather;
  card.icon = condition_text_emoji(condition);
  card.temperature = temperature + "°";
  card.description = first_characters(condition, CARD_DESCRIPTION_LENGTH);
  card.humidity = fmt::format("💧 {}%", humidity);
  card.wind = wind ? fmt::format("🌬️ {} km/h", *wind) : "🌬️ -- km/h";
  // No city is stored, as none is read from this document; cached_weather_view then uses the name
  // its caller gives.
  card.reading = {{"temp", temperature},
                  {"humidity", humidity},
                  {"wind_speed", wind.value_or("?")},
                  {"desc", condition}};
  return card;
}

// One try block covers both services. An exception while handling the Open-Meteo answer therefore
// ends the fetch as Failed, without asking the text-weather service; a plain lack of place or
// forecast does go on to it.
CardWeather fetch_card_weather(WeatherServices& services, const std::string& city) {
  try {
    const GeocodeAnswer found = services.geocode(city, WeatherServices::CARD_TIMEOUT);
    if (found.place) {
      if (const auto forecast =
              services.forecast(*found.place, false, WeatherServices::CARD_TIMEOUT))
        return card_from_forecast(*found.place, *forecast);
    }
    if (const auto document = services.text_weather(city, WeatherServices::CARD_TIMEOUT))
      return card_from_text_weather(*document);
    // `source` is NoData by default. Icon, humidity, wind and reading stay empty, which tells the
    // widget to keep what it has.
    CardWeather none;
    none.temperature = "--°";
    none.description = "Brak danych";
    return none;
  } catch (const std::exception& e) {
    console::print("Błąd pobierania pogody: {}", e.what());
    CardWeather failed;
    failed.source = CardWeather::Source::Failed;
    failed.temperature = "🌡️";
    failed.description = "Błąd połączenia";
    return failed;
  }
}

}  // namespace zorvex
