/*
 * Answers weather and geolocation requests with made-up but consistent figures, without any
 * network call. A place name is hashed into coordinates, and latitude and day alone then determine
 * temperature and weather code. A client may therefore geocode a name, send the coordinates to the
 * forecast route and get a matching temperature from the text route, which does the same steps in
 * one go. Dates come from the system clock, and no state is kept between requests.
 */
#include "server/handler_files.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;

// The city every geolocation answer names.
constexpr const char* LOCATED_CITY = "Tarnów";

// Every name is a place: its coordinates, and so its weather, follow from the name.
struct Place {
  std::string name;
  double latitude;
  double longitude;
};

// Latitude falls in 45.00 to 59.99 and longitude in 0.00 to 29.99. Dividing by 1500 first makes
// the longitude use a part of the hash that the latitude did not: hash 1234567 gives 67 and 823,
// so 45.67 and 8.23. std::hash is only guaranteed to repeat within one run of the program, so the
// coordinates of a name must not be stored as fixed values.
Place place_named(const std::string& name) {
  const std::size_t hash = std::hash<std::string>{}(name);
  return {name, 45.0 + static_cast<double>(hash % 1500) / 100.0,
          static_cast<double>((hash / 1500) % 3000) / 100.0};
}

// A steady weather per place and day: the code cycles through a few of the table's.
int weather_code(double latitude, int day) {
  static constexpr int CODES[] = {0, 1, 2, 3, 61, 80, 71, 95};
  // Latitude 50.0 on day 2 gives (500 + 2) % 8 = 6, which is code 71; the next day moves one entry
  // on, to 95.
  return CODES[(static_cast<int>(latitude * 10) + day) % 8];
}

// The weather service sends its figures with one decimal; sums of tenths would show as
// 10.200000000000001 wherever a client prints them as they come.
double one_decimal(double value) { return std::round(value * 10) / 10; }

// It gets 1.3 degrees colder per degree north of 45 and 0.7 warmer per day ahead: latitude 50 on
// day 2 gives 22.0 - 6.5 + 1.4 = 16.9.
double temperature(double latitude, int day) {
  return one_decimal(22.0 - (latitude - 45.0) * 1.3 + day * 0.7);
}

std::string date_after(int days) {
  const std::time_t when = std::time(nullptr) + days * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  // Ten characters of YYYY-MM-DD and the closing null.
  char text[11];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

Json forecast(double latitude, double longitude, bool daily) {
  Json hours_time = Json::array(), hours_temp = Json::array(), hours_humidity = Json::array(),
       hours_wind = Json::array();
  // Taken once, so that the hours and the current weather carry the same date even if midnight
  // passes meanwhile.
  const std::string today = date_after(0);
  for (int hour = 0; hour < 24; ++hour) {
    hours_time.push_back(today + "T" + (hour < 10 ? "0" : "") + std::to_string(hour) + ":00");
    // The day climbs a quarter of a degree per hour from 3 below the day's temperature, and so
    // meets it exactly at hour 12, the time given for the current weather. At latitude 50 that is
    // 12.5 at midnight and 15.5 at noon.
    hours_temp.push_back(temperature(latitude, 0) - 3 + hour * 0.25);
    // The humidity rises from 55 to 74 by hour 19, then starts again at 55 for the last four
    // hours.
    hours_humidity.push_back(55 + hour % 20);
    hours_wind.push_back(one_decimal(8.5 + hour * 0.3));
  }
  Json document = {
      {"latitude", latitude},
      {"longitude", longitude},
      {"timezone", "Europe/Warsaw"},
      {"current_weather",
       {{"time", today + "T12:00"}, {"temperature", temperature(latitude, 0)}, {"windspeed", 12.7},
        {"winddirection", 247}, {"is_day", 1}, {"weathercode", weather_code(latitude, 0)}}},
      {"hourly",
       {{"time", hours_time}, {"temperature_2m", hours_temp}, {"relativehumidity_2m", hours_humidity},
        {"windspeed_10m", hours_wind}}}};
  if (daily) {
    Json days = Json::array(), codes = Json::array(), max = Json::array(), min = Json::array(),
         sunrise = Json::array(), sunset = Json::array();
    for (int day = 0; day < 7; ++day) {
      const std::string date = date_after(day);
      days.push_back(date);
      codes.push_back(weather_code(latitude, day));
      max.push_back(one_decimal(temperature(latitude, day) + 3.2));
      min.push_back(one_decimal(temperature(latitude, day) - 7.4));
      // The day is appended as the last digit of the minutes, 07:10 to 07:16, which gives a valid
      // time only while the loop stays below ten days.
      sunrise.push_back(date + "T07:1" + std::to_string(day));
      sunset.push_back(date + "T16:2" + std::to_string(day));
    }
    document["daily"] = {{"time", days}, {"weathercode", codes}, {"temperature_2m_max", max},
                         {"temperature_2m_min", min}, {"sunrise", sunrise}, {"sunset", sunset}};
  }
  return document;
}

Json text_weather(const std::string& city) {
  const Place place = place_named(city);
  // This format carries its numbers as strings of whole degrees. The cast cuts the decimals off:
  // 15.5 becomes "15", with "13" for the felt temperature, "18" for the maximum and "9" for the
  // minimum.
  const std::string temp = std::to_string(static_cast<int>(temperature(place.latitude, 0)));
  return {{"current_condition",
           Json::array({{{"FeelsLikeC", std::to_string(static_cast<int>(temperature(place.latitude, 0)) - 2)},
                         {"humidity", "71"},
                         {"pressure", "1016"},
                         {"temp_C", temp},
                         {"uvIndex", "2"},
                         {"weatherDesc", Json::array({{{"value", "Partly cloudy"}}})},
                         {"lang_pl", Json::array({{{"value", "Częściowe zachmurzenie"}}})},
                         {"winddir16Point", "WSW"},
                         {"windspeedKmph", "14"}}})},
          {"nearest_area",
           Json::array({{{"areaName", Json::array({{{"value", city}}})},
                         {"country", Json::array({{{"value", "Polska"}}})}}})},
          {"weather",
           Json::array({{{"date", date_after(0)},
                         {"maxtempC", std::to_string(static_cast<int>(temperature(place.latitude, 0)) + 3)},
                         {"mintempC", std::to_string(static_cast<int>(temperature(place.latitude, 0)) - 6)},
                         {"astronomy", Json::array({{{"sunrise", "07:14 AM"}, {"sunset", "04:21 PM"}}})}}})}};
}

double number_parameter(const httplib::Request& req, const char* name) {
  try {
    return std::stod(req.get_param_value(name));
  } catch (const std::exception&) {
    // A missing parameter arrives as an empty string, on which std::stod throws, as it does on
    // other text without a leading number or out of range. Latitude and longitude share this
    // fallback.
    return 50.0;
  }
}

}  // namespace

// Open-Meteo's geocoding and forecast, the text-weather service (format j1) and the two
// IP-geolocation services, at the paths of the deployment file's weather and geolocation
// addresses. --geocoding-empty and --forecast-down switch in the two faults the launcher falls
// back from.
void register_weather_handlers(ServerContext& context) {
  // The handlers capture the options by reference and run long after this function returns, so the
  // context has to outlive the routes.
  const ServerOptions& options = context.options;
  context.routes.Get("/weather/geocoding/v1/search",
                     [&options](const httplib::Request& req, httplib::Response& res) {
                       const std::string name = req.get_param_value("name");
                       if (options.geocoding_empty || name.empty()) {
                         // No match is told by leaving "results" out altogether, not by an empty
                         // array; an empty name is answered the same way.
                         res.set_content(R"({"generationtime_ms":0.3})", "application/json");
                         return;
                       }
                       const Place place = place_named(name);
                       const Json answer = {
                           {"results",
                            Json::array({{{"id", 1}, {"name", place.name}, {"latitude", place.latitude},
                                          {"longitude", place.longitude}, {"country_code", "PL"},
                                          {"timezone", "Europe/Warsaw"}, {"country", "Polska"}}})},
                           {"generationtime_ms", 0.4}};
                       res.set_content(answer.dump(), "application/json");
                     });
  context.routes.Get("/weather/forecast/v1/forecast",
                     [&options](const httplib::Request& req, httplib::Response& res) {
                       if (options.forecast_down) {
                         res.status = 503;
                         res.set_content(R"({"error":true,"reason":"Service unavailable"})",
                                         "application/json");
                         return;
                       }
                       // Only the presence of "daily" counts; its value is not read, and the
                       // answer has the same daily fields whatever it lists.
                       const Json answer = forecast(number_parameter(req, "latitude"),
                                                    number_parameter(req, "longitude"),
                                                    req.has_param("daily"));
                       res.set_content(answer.dump(), "application/json");
                     });
  context.routes.Get(R"(/weather/text/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(text_weather(req.matches[1]).dump(), "application/json");
  });
  // ip-api.com's shape, and ipapi.co's.
  context.routes.Get("/geo/ip-api/json/", [](const httplib::Request&, httplib::Response& res) {
    const Json answer = {{"status", "success"}, {"country", "Polska"}, {"city", LOCATED_CITY},
                         {"lat", 50.0121}, {"lon", 20.9858}, {"query", "127.0.0.1"}};
    res.set_content(answer.dump(), "application/json");
  });
  context.routes.Get("/geo/ipinfo/json/", [](const httplib::Request&, httplib::Response& res) {
    const Json answer = {{"ip", "127.0.0.1"}, {"city", LOCATED_CITY}, {"country", "PL"},
                         {"latitude", 50.0121}, {"longitude", 20.9858}};
    res.set_content(answer.dump(), "application/json");
  });
}

}  // namespace zorvex::devserver
