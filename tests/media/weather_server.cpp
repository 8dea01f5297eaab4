/*
 * Answers weather and geolocation requests from fields that the test may change, and keeps the
 * target of each request in order of arrival. The handlers run on the server's side while the test
 * runs on its own thread, so the recorded targets and the held name are guarded by one mutex. The
 * answer fields have no lock: set them before sending the request that reads them.
 */
#include "weather_server.h"

#include "weather_fixtures.h"

namespace zorvex::testing {

WeatherServer::WeatherServer()
    : geocoding{200, weather_fixture("open-meteo-geocoding.json").dump()},
      forecast{200, weather_fixture("open-meteo-forecast.json").dump()},
      text_weather{200, polish_text_weather("Pochmurno").dump()} {
  server_.routes().Get("/geocoding/v1/search", [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    const std::string name = req.get_param_value("name");
    {
      std::unique_lock lock(mutex_);
      // Only a request for the held name sleeps here, after it has been recorded, so a test can
      // see it arrive before letting it go. Waiting gives up the mutex, which lets record() and
      // release() proceed meanwhile.
      released_.wait(lock, [&] { return held_ != name || stopping_; });
    }
    res.status = geocoding.status;
    if (echo_places) {
      const nlohmann::ordered_json place = {{"name", name}, {"latitude", name.size()}, {"longitude", 1}, {"country", "Polska"}};
      res.set_content(nlohmann::ordered_json{{"results", {place}}}.dump(), "application/json");
    } else {
      res.set_content(geocoding.body, "application/json");
    }
  });
  server_.routes().Get("/forecast/v1/forecast", [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    res.status = forecast.status;
    if (echo_places && forecast.status == 200) {
      nlohmann::ordered_json document = weather_fixture("open-meteo-forecast.json");
      // The latitude comes from the geocoding answer above: "Berlin" has 6 bytes, so it gets
      // latitude 6 and a temperature of 6.
      document["current_weather"]["temperature"] = std::stod(req.get_param_value("latitude"));
      res.set_content(document.dump(), "application/json");
    } else {
      res.set_content(forecast.body, "application/json");
    }
  });
  route("/geo-first/json/", geolocation);
  route("/geo-second/json/", geolocation_fallback);
  server_.routes().Get(R"(/text/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    res.status = text_weather.status;
    res.set_content(text_weather.body, "application/json");
  });
  server_.start();
  net::set_ca_bundle(FakeHttpsServer::ca_file());
}

WeatherServer::~WeatherServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Wakes a held request before the server is stopped, so that its handler can finish.
  released_.notify_all();
  server_.stop();
}

WeatherServices::Options WeatherServer::options() const {
  const std::string o = server_.origin();
  return {o + "/geocoding", o + "/forecast", o + "/geo-first", o + "/geo-second", o + "/text"};
}

std::vector<std::string> WeatherServer::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void WeatherServer::hold(std::string name) {
  std::lock_guard lock(mutex_);
  held_ = std::move(name);
}

void WeatherServer::release() {
  {
    std::lock_guard lock(mutex_);
    held_.clear();
  }
  released_.notify_all();
}

void WeatherServer::route(const std::string& path, const Answer& answer) {
  // The answer is captured by reference, so a later change to the field shows in the next
  // response. Pass a member of this object, not a temporary, since the handler outlives this call.
  server_.routes().Get(path, [this, &answer](const httplib::Request& req, httplib::Response& res) {
    record(req);
    res.status = answer.status;
    res.set_content(answer.body, "application/json");
  });
}

void WeatherServer::record(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  targets_.push_back(req.target);
}

}  // namespace zorvex::testing
