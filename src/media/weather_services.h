#pragma once

#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace zorvex {

// A place found by geocoding.
struct WeatherPlace {
  nlohmann::ordered_json latitude;   // as the service sent them: checked where they are used
  nlohmann::ordered_json longitude;
  std::string name;
  std::string country;
};

// What a geocoding request brought: a place, no place, or a failure.
struct GeocodeAnswer {
  bool failed = false;
  std::optional<WeatherPlace> place;
};

// The public services behind the weather card and its detail window: Open-Meteo's geocoding and
// forecast, two IP-geolocation services and the text-weather service. Blocking calls for workers;
// each prints a line naming the service when it fails. Nothing here goes to the launcher server.
class WeatherServices {
 public:
  static constexpr std::chrono::seconds CARD_TIMEOUT{10};
  static constexpr std::chrono::seconds DETAIL_TIMEOUT{15};
  static constexpr std::chrono::seconds GEOLOCATION_TIMEOUT{10};

  struct Options {
    std::string geocoding_url;
    std::string forecast_url;
    std::string geolocation_url;           // answers `city`
    std::string geolocation_fallback_url;  // answers `status` "success" and `city`
    std::string text_weather_url;
  };

  explicit WeatherServices(Options options);

  GeocodeAnswer geocode(const std::string& city, std::chrono::seconds timeout);
  // The forecast document; with `daily` also the days ahead (the detail window's form).
  std::optional<nlohmann::ordered_json> forecast(const WeatherPlace& place, bool daily,
                                                 std::chrono::seconds timeout);
  std::optional<nlohmann::ordered_json> text_weather(const std::string& city,
                                                     std::chrono::seconds timeout);
  // The caller's city by its address: the first service, else the second; nothing when neither
  // named one.
  std::optional<std::string> detect_city();

  // Gives up the requests in flight within a second and refuses later ones: their owner is going.
  void stop() { stopping_ = true; }

 private:
  // The answer's JSON; nothing (and `error` set) for a failed request, an error status or a body
  // that is not JSON.
  std::optional<nlohmann::ordered_json> get_json(const std::string& url, std::chrono::seconds timeout,
                                                 std::string& error);

  Options options_;
  std::atomic<bool> stopping_{false};
  net::HttpClient http_;
};

// The service's value as text: a text as it is, a number as JSON writes it; nothing when missing.
std::optional<std::string> weather_value_text(const nlohmann::ordered_json& value);

}  // namespace zorvex
