/*
 * Sends the weather and geolocation requests and reduces their answers to JSON documents, a place
 * or a city name. Requests go through get_json, which turns a failed request, an error status or a
 * non-JSON body into an empty result plus an error text; the calling method prints that text. The
 * calls block, and stop() may be used from another thread to end them, through an atomic flag that
 * each request polls.
 */
#include "media/weather_services.h"

#include "core/console.h"
#include "core/text.h"
#include "net/url.h"

#include <fmt/format.h>

namespace zorvex {
namespace {

// Only a JSON number is accepted, so "50.01" sent as a text throws. The exception passes through
// forecast() to its caller before any request is made.
std::string coordinate_text(const nlohmann::ordered_json& value) {
  if (!value.is_number()) throw std::invalid_argument("współrzędna nie jest liczbą");
  return value.dump();
}

// A missing key and a value that is no text both give an empty string, so callers need just one
// test.
std::string text_at(const nlohmann::ordered_json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

WeatherServices::WeatherServices(Options options) : options_(std::move(options)) {}

std::optional<nlohmann::ordered_json> WeatherServices::get_json(const std::string& url,
                                                                std::chrono::seconds timeout,
                                                                std::string& error) {
  net::Request request = net::Request::get(url);
  request.with_timeouts(timeout, timeout);
  // The callback captures `this`, which is fine because the request is local and send() returns
  // before it goes away. Once stop() has set the flag, it also answers false for requests begun
  // later.
  request.keep_going = [this] { return !stopping_.load(); };
  const net::Response response = http_.send(request);
  if (!response.answered()) {
    error = response.error.empty() ? "brak odpowiedzi" : response.error;
    return std::nullopt;
  }
  // Kept apart from the case above so the message tells a server's refusal, such as "HTTP 404",
  // from no answer at all.
  if (!response.ok()) {
    error = fmt::format("HTTP {}", response.status);
    return std::nullopt;
  }
  auto json = response.json();
  if (!json) error = "odpowiedź nie jest w formacie JSON";
  return json;
}

// The answer has three forms: a place; {false, nothing} when the service replied but knows no such
// city; {true, nothing} when the request itself failed.
GeocodeAnswer WeatherServices::geocode(const std::string& city, std::chrono::seconds timeout) {
  std::string error;
  // Encoding keeps a name with spaces, "&" or Polish letters inside the one `name` value. count=1
  // asks for a single match, the only one read below.
  const auto json = get_json(fmt::format("{}/v1/search?name={}&count=1&language=pl&format=json",
                                         options_.geocoding_url, net::encode_query_value(city)),
                             timeout, error);
  if (!json) {
    console::print("Open-Meteo API failed: {}", error);
    return {true, std::nullopt};
  }
  const auto results = json->find("results");
  // find() on a value that is no object returns end(), so the lookup may come before the type
  // test. The order of the remaining tests matters: front() needs a list that is not empty.
  if (!json->is_object() || results == json->end() || !results->is_array() || results->empty() ||
      !results->front().is_object())
    return {};
  const auto& first = results->front();
  // A missing coordinate becomes a null here and is refused later by coordinate_text, not in this
  // method.
  return {false, WeatherPlace{first.value("latitude", nlohmann::ordered_json()),
                              first.value("longitude", nlohmann::ordered_json()),
                              text_at(first, "name"), text_at(first, "country")}};
}

// `daily` adds only the lists for the days ahead; the current weather and the hourly lists are
// requested either way.
std::optional<nlohmann::ordered_json> WeatherServices::forecast(const WeatherPlace& place, bool daily,
                                                                std::chrono::seconds timeout) {
  const std::string url = fmt::format(
      "{}/v1/forecast?latitude={}&longitude={}&current_weather=true"
      "&hourly=temperature_2m,relativehumidity_2m,windspeed_10m{}&timezone=auto",
      options_.forecast_url, coordinate_text(place.latitude), coordinate_text(place.longitude),
      daily ? "&daily=weathercode,temperature_2m_max,temperature_2m_min,sunrise,sunset" : "");
  std::string error;
  auto json = get_json(url, timeout, error);
  // A body that is valid JSON but no object leaves `error` empty, which is why the message below
  // picks its own text for that case.
  if (!json || !json->is_object()) {
    console::print("Open-Meteo API failed: {}", json ? "odpowiedź nie jest obiektem" : error);
    return std::nullopt;
  }
  return json;
}

std::optional<nlohmann::ordered_json> WeatherServices::text_weather(const std::string& city,
                                                                    std::chrono::seconds timeout) {
  // The city is one path segment: a "/" in it cannot reach another path of the service.
  const std::string url = fmt::format("{}/{}?format=j1&lang=pl", options_.text_weather_url,
                                      net::encode_path_segment(city));
  std::string error;
  auto json = get_json(url, timeout, error);
  if (!json || !json->is_object()) {
    console::print("Text-weather service failed: {}", json ? "odpowiedź nie jest obiektem" : error);
    return std::nullopt;
  }
  return json;
}

// The second service is asked when the first request fails and also when its answer names no city
// or only blanks. Each request may take the full GEOLOCATION_TIMEOUT.
std::optional<std::string> WeatherServices::detect_city() {
  std::string error;
  if (const auto json = get_json(options_.geolocation_url + "/json/", GEOLOCATION_TIMEOUT, error)) {
    const std::string city(trim(json->is_object() ? text_at(*json, "city") : std::string()));
    if (!city.empty()) return city;
  } else {
    console::print("⚠️ Geolokalizacja ({}) nie powiodła się: {}", options_.geolocation_url, error);
  }
  if (const auto json =
          get_json(options_.geolocation_fallback_url + "/json/", GEOLOCATION_TIMEOUT, error)) {
    // The body can be valid JSON without a usable city, so `status` is checked before `city` is
    // read. Any other status ends in no city.
    if (json->is_object() && text_at(*json, "status") == "success") {
      const std::string city(trim(text_at(*json, "city")));
      if (!city.empty()) return city;
    }
  } else {
    console::print("⚠️ Geolokalizacja ({}) nie powiodła się: {}",
                   options_.geolocation_fallback_url, error);
  }
  return std::nullopt;
}

// Texts are handled apart from numbers because dump() would put quotes around them. The number 65
// and the text "65" both give "65"; a null, a boolean, a list or an object gives nothing.
std::optional<std::string> weather_value_text(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

}  // namespace zorvex
