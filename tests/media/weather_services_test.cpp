/*
 * Runs the weather fetching functions against a local fake server and checks which service
 * supplied the result. Each test spoils the server's answers first, then fetches and compares the
 * source, the texts shown or the requests that arrived. The usual path is geocoding, then the
 * forecast, then the text service when either of those gives nothing usable; finding the city by
 * address has its own pair of services.
 */
#include "media/weather_forecast.h"
#include "media/weather_reading.h"
#include "media/weather_services.h"
#include "support/console_capture.h"
#include "weather_server.h"

#include <gtest/gtest.h>


namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;
using testing::ConsoleCapture;
using testing::WeatherServer;

TEST(WeatherServices, TheCardFallsBackServiceByService) {
  struct Case {
    const char* what;
    std::function<void(WeatherServer&)> fault;
    CardWeather::Source source;
    const char* temperature;
    const char* description;
    const char* console_line;  // empty: none expected
  };
  // Two kinds of trouble are told apart. A service that finds nothing, answers with an error
  // status or sends no JSON hands over to the next one, down to NoData when both fail. Valid JSON
  // with a value of the wrong type, such as the latitude "52" sent as a string, ends in Failed at
  // once, although the text service would have answered.
  const std::vector<Case> cases = {
      {"every service answers", [](WeatherServer&) {}, CardWeather::Source::OpenMeteo, "24°",
       "Zachmurzenie", ""},
      {"geocoding finds nothing", [](WeatherServer& s) { s.geocoding.body = R"({"generationtime_ms": 0.5})"; },
       CardWeather::Source::TextWeather, "9°", "Pochmurno", ""},
      {"the forecast fails", [](WeatherServer& s) { s.forecast.status = 503; },
       CardWeather::Source::TextWeather, "9°", "Pochmurno", "Open-Meteo API failed: HTTP 503"},
      {"the forecast is no JSON", [](WeatherServer& s) { s.forecast.body = "<html>"; },
       CardWeather::Source::TextWeather, "9°", "Pochmurno", "Open-Meteo API failed"},
      {"both fail", [](WeatherServer& s) { s.forecast.status = 500; s.text_weather.status = 404; },
       CardWeather::Source::NoData, "--°", "Brak danych", "Text-weather service failed: HTTP 404"},
      {"a coordinate is no number",
       [](WeatherServer& s) { s.geocoding.body = R"({"results": [{"name": "X", "latitude": "52"}]})"; },
       CardWeather::Source::Failed, "🌡️", "Błąd połączenia", "Błąd pobierania pogody:"},
      {"a temperature is no number",
       [](WeatherServer& s) { s.forecast.body = R"({"current_weather": {"temperature": "ciepło"}})"; },
       CardWeather::Source::Failed, "🌡️", "Błąd połączenia", "Błąd pobierania pogody:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeatherServer server;
    // The handlers read these fields when a request comes in, so the fault only has to be in place
    // before the fetch.
    c.fault(server);
    ConsoleCapture console;
    WeatherServices services(server.options());
    const CardWeather card = fetch_card_weather(services, "Berlin");
    EXPECT_EQ(card.source, c.source);
    EXPECT_EQ(card.temperature, c.temperature);
    EXPECT_EQ(card.description, c.description);
    if (*c.console_line) EXPECT_TRUE(console.contains(c.console_line)) << console.joined();
  }
}

TEST(WeatherServices, TheCityTravelsEncodedAndAsOneSegmentToTheTextService) {
  WeatherServer server;
  // Without results there are no coordinates to ask a forecast for, so the text service comes next
  // and exactly two requests arrive.
  server.geocoding.body = "{}";
  WeatherServices services(server.options());
  fetch_card_weather(services, "Zielona Góra/../x");
  const std::vector<std::string> targets = server.targets();
  ASSERT_EQ(targets.size(), 2u);
  // The slashes must travel as %2F. In the text service's address the city is part of the path,
  // where a bare "/../" would split it into segments and change the route. The letter ó is two
  // bytes in UTF-8, hence %C3%B3.
  EXPECT_EQ(targets[0],
            "/geocoding/v1/search?name=Zielona%20G%C3%B3ra%2F..%2Fx&count=1&language=pl&format=json");
  EXPECT_EQ(targets[1], "/text/Zielona%20G%C3%B3ra%2F..%2Fx?format=j1&lang=pl");
}

TEST(WeatherServices, TheDetailWindowGetsTheWholeDocument) {
  WeatherServer server;
  WeatherServices services(server.options());
  DetailWeather detail = fetch_detail_weather(services, "Berlin");
  ASSERT_EQ(detail.source, DetailWeather::Source::OpenMeteo);
  // The place found by geocoding is in the same document as the forecast, so the window needs
  // nothing else to name it.
  EXPECT_EQ(detail.document["city_name"], "Berlin");
  EXPECT_EQ(detail.document["country"], "Deutschland");
  // The forecast is the last request made, and its query must ask for the daily values that the
  // five-day view reads.
  EXPECT_NE(server.targets().back().find("&daily=weathercode,temperature_2m_max,temperature_2m_min,"
                                         "sunrise,sunset&timezone=auto"),
            std::string::npos);

  // The faults add up: with the forecast down the text service steps in, and once that is down as
  // well nothing is left.
  server.forecast.status = 503;
  EXPECT_EQ(fetch_detail_weather(services, "Berlin").source, DetailWeather::Source::TextWeather);
  server.text_weather.status = 503;
  EXPECT_EQ(fetch_detail_weather(services, "Berlin").source, DetailWeather::Source::Failed);
  // An empty city must fail before a request is sent, so the number of recorded targets may not
  // change.
  const std::size_t asked = server.targets().size();
  EXPECT_EQ(fetch_detail_weather(services, "").source, DetailWeather::Source::Failed);
  EXPECT_EQ(server.targets().size(), asked);
}

TEST(WeatherServices, TheCityByAddressTriesBothGeolocationShapes) {
  struct Case {
    const char* what;
    WeatherServer::Answer first;
    WeatherServer::Answer second;
    std::optional<std::string> city;
  };
  // The first service needs only a city that is not blank, and spaces around it are trimmed: "
  // Tarnów " becomes "Tarnów". An error status, a blank or null city or a body that is no JSON
  // leads to the second service. That one must also report success, so "fail" beside "Montreal"
  // gives no city.
  const std::vector<Case> cases = {
      {"the first names a city", {200, R"({"city": " Tarnów "})"}, {500, ""}, "Tarnów"},
      {"the first is rate-limited", {429, R"({"error": true})"}, {200, R"({"status": "success", "city": "Montreal"})"}, "Montreal"},
      {"the first has a blank city", {200, R"({"city": "  "})"}, {200, R"({"status": "success", "city": "Montreal"})"}, "Montreal"},
      {"the second failed its lookup", {200, R"({"city": null})"}, {200, R"({"status": "fail", "city": "Montreal"})"}, std::nullopt},
      {"neither answers JSON", {200, "<html>"}, {200, "nie"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeatherServer server;
    // Assigning a whole answer works because the route refers to this field and not to a copy of
    // it.
    server.geolocation = c.first;
    server.geolocation_fallback = c.second;
    WeatherServices services(server.options());
    EXPECT_EQ(services.detect_city(), c.city);
  }
}

}  // namespace
}  // namespace zorvex
