/*
 * Checks how weather documents become the texts on screen, without a server. Sample answers are
 * loaded from the fixtures, edited to drop or spoil single fields, and passed to the functions
 * that build the card, the full forecast, the fallback and the cached view. The same number and
 * text helpers show through in several views, so a change to truncation or to a placeholder can
 * break more than one test. The last test covers the counter that decides when a refresh notice is
 * due.
 */
#include "media/weather_forecast.h"
#include "media/weather_reading.h"
#include "media/weather_tables.h"
#include "weather_fixtures.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;
using testing::polish_text_weather;
using testing::weather_fixture;

TEST(WeatherTables, CodesAndConditionTexts) {
  struct Code {
    long code;
    const char* description;
    const char* emoji;
  };
  // Codes that are not in the table, here 77 and -1, get the unknown text and the thermometer
  // instead of an error.
  for (const Code& c : std::vector<Code>{{0, "Słonecznie", "☀️"},
                                         {2, "Częściowe zachmurzenie", "⛅"},
                                         {48, "Mgła", "🌫️"},
                                         {81, "Przelotne opady", "🌧️"},
                                         {99, "Burza z gradem", "⛈️"},
                                         {77, "Nieznane", "🌡️"},
                                         {-1, "Nieznane", "🌡️"}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(weather_code_condition(c.code).description, c.description);
    EXPECT_EQ(weather_code_condition(c.code).emoji, c.emoji);
  }
  struct Text {
    const char* text;
    const char* emoji;
  };
  // Several texts hold more than one known word, so the order of matching counts. "Częściowe
  // zachmurzenie" must be taken as partly cloudy before plain cloud is tried, and "Śnieg z
  // deszczem" counts as rain. "SŁONECZNIE" needs case folding that covers Polish letters, not only
  // ASCII.
  for (const Text& t : std::vector<Text>{{"Częściowe zachmurzenie", "⛅"},
                                         {"Zachmurzenie całkowite", "☁️"},
                                         {"Lekki deszcz", "🌧️"},
                                         {"SŁONECZNIE", "☀️"},
                                         {"Partly cloudy", "⛅"},
                                         {"Śnieg z deszczem", "🌧️"},
                                         {"Silny wiatr", "💨"},
                                         {"Zamieć", "🌡️"},
                                         {"", "🌡️"}}) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(condition_text_emoji(t.text), t.emoji);
  }
}

TEST(WeatherReading, NumbersAreTruncatedTowardsZeroAndTextsCutByCharacters) {
  // Truncation goes towards zero and leaves no minus sign behind: -0.7 reads "0", not "-0" and not
  // "-1".
  EXPECT_EQ(truncated_number(Json(-0.7)), "0");
  EXPECT_EQ(truncated_number(Json(12.9)), "12");
  EXPECT_EQ(truncated_number(Json(-3.5)), "-3");
  // Numbers may also come as strings, as in the text-weather answer, while a word or a null
  // throws.
  EXPECT_EQ(truncated_number(Json("9")), "9");
  EXPECT_THROW(truncated_number(Json("ciepło")), std::invalid_argument);
  EXPECT_THROW(truncated_number(Json()), std::invalid_argument);

  const std::string city = "Żółkiewka Świętokrzyska!";  // 24 characters, many of two bytes
  // The limit counts characters, not bytes. The first 20 characters take 25 bytes here, so a cut
  // at 20 bytes would already end after "Święt".
  EXPECT_EQ(first_characters(city, 20), "Żółkiewka Świętokrzy");
  EXPECT_EQ(first_characters("Kraków", 15), "Kraków");
}

TEST(WeatherReading, TheCardReadsAForecastAndATextWeatherAnswer) {
  const WeatherPlace place{52.52437, 13.41053, "Berlin", "Deutschland"};
  Json forecast = weather_fixture("open-meteo-forecast.json");
  CardWeather card = card_from_forecast(place, forecast);
  EXPECT_EQ(card.icon, "☁️");
  EXPECT_EQ(card.temperature, "24°");
  EXPECT_EQ(card.description, "Zachmurzenie");
  // The card shows the first value of the hourly list.
  EXPECT_EQ(card.humidity, "💧 " + forecast["hourly"]["relativehumidity_2m"][0].dump() + "%");
  EXPECT_EQ(card.wind, "🌬️ 11 km/h");
  EXPECT_EQ(card.reading["city"], "Berlin");
  // The reading keeps the number as it came, 24.4, while the card shows it truncated to 24.
  EXPECT_EQ(card.reading["temp"], 24.4);

  forecast["current_weather"] = {{"temperature", -0.7}};
  // With the hourly block gone, and with only a temperature left in the current weather, each
  // missing value has its own placeholder.
  forecast.erase("hourly");
  card = card_from_forecast(place, forecast);
  EXPECT_EQ(card.temperature, "0°");
  EXPECT_EQ(card.description, "Słonecznie");  // a missing code reads as 0
  EXPECT_EQ(card.humidity, "💧 ?%");
  EXPECT_EQ(card.wind, "🌬️ -- km/h");

  card = card_from_text_weather(polish_text_weather("Zachmurzenie całkowite i bardzo długi opis"));
  EXPECT_EQ(card.icon, "☁️");
  EXPECT_EQ(card.temperature, "9°");
  // Cut to 25 characters, which here ends just after a space; the space is kept.
  EXPECT_EQ(card.description, "Zachmurzenie całkowite i ");
  EXPECT_EQ(card.humidity, "💧 58%");
  EXPECT_EQ(card.wind, "🌬️ 8 km/h");
  // The text service sends its numbers as strings, and the reading passes this one on unchanged,
  // so code that uses "temp" must accept both kinds.
  EXPECT_EQ(card.reading["temp"], "9");
}

TEST(WeatherForecast, TheFullForecastShowsFiveDaysAndTheSunOnTheFirstOnly) {
  Json document = weather_fixture("open-meteo-forecast.json");
  // The forecast itself is about coordinates, so the names of the place are added as the detail
  // window's document has them.
  document["city_name"] = "Berlin";
  document["country"] = "Deutschland";
  const FullForecastView view = full_forecast_view(document);
  EXPECT_EQ(view.place, "📍 Berlin, Deutschland");
  EXPECT_EQ(view.temperature, "24°C");
  EXPECT_EQ(view.wind, "11 km/h");
  ASSERT_EQ(view.days.size(), FORECAST_DAYS);
  EXPECT_EQ(view.days[0].title, "☁️ Poniedziałek, 01.07");
  EXPECT_EQ(view.days[1].title, "⛅ Wtorek, 02.07");
  // Daily temperatures keep their decimals, unlike the current one, which is truncated to 24.
  EXPECT_EQ(view.days[0].temperatures, "🌡️ 12.9°C ~ 24.5°C");
  EXPECT_EQ(view.days[3].temperatures, "🌡️ 12.3°C ~ 20.0°C");
  EXPECT_EQ(view.days[0].sun, "🌅 Wschód: 04:45  🌇 Zachód: 21:33");
  for (std::size_t i = 1; i < view.days.size(); ++i) EXPECT_FALSE(view.days[i].sun) << i;

  // A date that cannot be read is shown as it stands after the emoji, and the day is not dropped.
  // An empty country takes its comma with it.
  document["daily"]["time"][1] = "jutro";
  document["current_weather"]["temperature"] = -0.7;
  document["country"] = "";
  const FullForecastView changed = full_forecast_view(document);
  EXPECT_EQ(changed.days[1].title, "⛅ jutro");
  EXPECT_EQ(changed.temperature, "0°C");
  EXPECT_EQ(changed.place, "📍 Berlin");

  EXPECT_EQ(polish_day_name("2026-12-27"), "Niedziela");
  // The date has the right shape but no such day exists, so it gets no name instead of rolling
  // over into March.
  EXPECT_EQ(polish_day_name("2026-02-30"), std::nullopt);
}

TEST(WeatherForecast, TheFallbackAndTheCachedViews) {
  const FallbackForecastView fallback = fallback_forecast_view(polish_text_weather("Pochmurno"), "Tarnów");
  // The place named in the answer wins over the city asked for; "Tarnów" appears only below, where
  // the answer is empty.
  EXPECT_EQ(fallback.place, "📍 Heideck, Germany");
  EXPECT_EQ(fallback.temperature, "9°C");
  // Shown because 8 differs from the temperature of 9; when the two are equal the line is left
  // out.
  EXPECT_EQ(fallback.feels_like, "Odczuwalna: 8°C");
  EXPECT_EQ(fallback.today, "📈 Dziś: 1°C ~ 11°C");
  EXPECT_EQ(fallback.wind, "8 km/h SW");
  EXPECT_EQ(fallback.pressure, "1018 hPa");
  EXPECT_EQ(fallback.sunrise, "🌅 Wschód: 06:49 AM");

  const FallbackForecastView bare = fallback_forecast_view(Json::object(), "Tarnów");
  EXPECT_EQ(bare.place, "📍 Tarnów");
  EXPECT_EQ(bare.description, "Brak danych");
  EXPECT_EQ(bare.humidity, "?%");
  EXPECT_FALSE(bare.feels_like);  // "?" and "?" do not differ

  // The cached reading has the keys that the card stored. Its own city goes before the "Kraków"
  // passed in, and the wind of 11.5 is truncated to 11.
  const Json reading = {{"temp", -0.7}, {"wind_speed", 11.5}, {"humidity", 40},
                        {"desc", "Częściowe zachmurzenie"}, {"city", "Tarnów"}};
  ASSERT_TRUE(has_cached_temperature(reading));
  const CachedWeatherView cached = cached_weather_view(reading, "Kraków");
  EXPECT_EQ(cached.place, "📍 Tarnów");
  EXPECT_EQ(cached.icon, "⛅");
  EXPECT_EQ(cached.temperature, "0°C");
  EXPECT_EQ(cached.humidity, "💧 Wilgotność: 40%");
  EXPECT_EQ(cached.wind, "🌬️ Wiatr: 11 km/h");
  // A placeholder or a missing key does not count as a temperature, so there is nothing cached to
  // show.
  EXPECT_FALSE(has_cached_temperature({{"temp", "?"}}));
  EXPECT_FALSE(has_cached_temperature(Json::object()));
  // With no city in the reading and none passed in, a general label stands in for the place.
  EXPECT_EQ(cached_weather_view({{"temp", "5"}}, "").place, "📍 Twoja lokalizacja");
}

TEST(WeatherForecast, EverySixthFetchEndsWithTheNotice) {
  RefreshLimit limit;
  std::vector<bool> notices;
  // Thirteen fetches cover two full rounds and one more: the notice is due after the 6th and the
  // 12th, and is gone again after the 7th and the 13th.
  for (int fetch = 1; fetch <= 13; ++fetch) {
    limit.count_fetch();
    notices.push_back(limit.notice_due());
  }
  const std::vector<bool> expected = {false, false, false, false, false, true, false,
                                      false, false, false, false, true, false};
  EXPECT_EQ(notices, expected);
  limit.count_fetch();
  limit.reset();
  limit.count_fetch();
  EXPECT_FALSE(limit.notice_due());
}

}  // namespace
}  // namespace zorvex
