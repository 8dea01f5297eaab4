#pragma once

#include "media/weather_services.h"
#include "support/fake_https_server.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex::testing {

// Open-Meteo, the text-weather service and both geolocation services on one fake server, each
// answer chosen by the test. By default the answers are the real samples of tests/media/fixtures;
// with `echo_places` geocoding finds every name, at a latitude equal to its length in bytes, and
// the forecast's temperature is the latitude asked for, so each city has a weather of its own.
class WeatherServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };
  Answer geocoding;
  Answer forecast;
  Answer text_weather;
  Answer geolocation{200, R"({"ip": "8.8.8.8", "city": "Mountain View"})"};
  Answer geolocation_fallback{200, R"({"status": "success", "city": "Montreal"})"};
  bool echo_places = false;

  WeatherServer();
  ~WeatherServer();

  WeatherServices::Options options() const;
  // Paths with their queries, as they arrived (still encoded).
  std::vector<std::string> targets() const;
  // Geocoding of `name` waits until release().
  void hold(std::string name);
  void release();

 private:
  void route(const std::string& path, const Answer& answer);
  void record(const httplib::Request& req);

  FakeHttpsServer server_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::string held_;
  bool stopping_ = false;
  std::vector<std::string> targets_;
};

}  // namespace zorvex::testing
