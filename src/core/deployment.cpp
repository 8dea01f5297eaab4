/*
 * Builds the launcher's settings from compiled-in defaults overlaid with a JSON file, and holds
 * the copy the process uses. One table ties each text key to its member and drives both reading
 * and writing, so the two cannot drift apart. Loading overlays the values first, and only then
 * trims URLs and resolves the certificate path. The result takes effect once it is handed to
 * set_deployment.
 */
#include "core/deployment.h"

#include "core/console.h"
#include "core/json_file.h"

namespace zorvex {
namespace {

// The stand-in server's default place; a real deployment ships its own file.
constexpr const char* DEFAULT_ORIGIN = "https://127.0.0.1:47443";

struct Field {
  const char* key;
  std::string DeploymentSettings::*member;
};

// A new text setting needs a row here to be read or written at all; the order of the rows is the
// order of the keys in deployment_json.
constexpr Field FIELDS[] = {
    {"api_url", &DeploymentSettings::api_url},
    {"ca_bundle", &DeploymentSettings::ca_bundle},
    {"radio_server_url", &DeploymentSettings::radio_server_url},
    {"radio_stream_url", &DeploymentSettings::radio_stream_url},
    {"updater_url", &DeploymentSettings::updater_url},
    {"news_url", &DeploymentSettings::news_url},
    {"sounds_zip_url", &DeploymentSettings::sounds_zip_url},
    {"discord_client_id", &DeploymentSettings::discord_client_id},
    {"launcher_url", &DeploymentSettings::launcher_url},
    {"publisher_public_key", &DeploymentSettings::publisher_public_key},
    {"geocoding_url", &DeploymentSettings::geocoding_url},
    {"forecast_url", &DeploymentSettings::forecast_url},
    {"geolocation_url", &DeploymentSettings::geolocation_url},
    {"geolocation_fallback_url", &DeploymentSettings::geolocation_fallback_url},
    {"text_weather_url", &DeploymentSettings::text_weather_url},
};

std::string without_trailing_slash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Created with the defaults on first use, so deployment() has an answer even before set_deployment
// is called.
DeploymentSettings& current() {
  static DeploymentSettings settings = DeploymentSettings::defaults();
  return settings;
}

}  // namespace

// `ca_bundle` and `publisher_public_key` are not set here and stay empty.
DeploymentSettings DeploymentSettings::defaults() {
  const std::string origin = DEFAULT_ORIGIN;
  DeploymentSettings s;
  s.api_url = origin;
  s.radio_server_url = origin + "/radio";
  s.radio_stream_url = "http://127.0.0.1:47480";
  s.updater_url = origin + "/updater";
  s.news_url = origin + "/news";
  s.sounds_zip_url = origin + "/sounds/d%C5%BAwi%C4%99ki.zip";
  s.discord_client_id = "1300000000000000000";
  s.launcher_url = origin + "/launcher";
  s.geocoding_url = origin + "/weather/geocoding";
  s.forecast_url = origin + "/weather/forecast";
  s.geolocation_url = origin + "/geo/ip-api";
  s.geolocation_fallback_url = origin + "/geo/ipinfo";
  s.text_weather_url = origin + "/weather/text";
  return s;
}

DeploymentSettings load_deployment_settings(const std::filesystem::path& file) {
  DeploymentSettings settings = DeploymentSettings::defaults();
  const JsonRead read = read_json_file(file);
  if (!read.ok || !read.value.is_object()) {
    console::print("⚠️ Brak lub błędny plik {} - używam ustawień domyślnych", file.string());
    return settings;
  }
  for (const Field& field : FIELDS) {
    // A value that is no string keeps the default, but an empty string replaces it.
    const auto it = read.value.find(field.key);
    if (it != read.value.end() && it->is_string()) settings.*field.member = it->get<std::string>();
  }
  // The type and range are tested before get<int>(), so 2.5, "500" and 5000 all leave the default
  // in place.
  if (const auto second = read.value.find("background_second_ms");
      second != read.value.end() && second->is_number_integer() && *second >= 1 && *second <= 1000)
    settings.background_second_ms = second->get<int>();
  // The URLs not listed here are kept exactly as the file gives them.
  for (std::string* url : {&settings.api_url, &settings.radio_server_url, &settings.radio_stream_url,
                           &settings.updater_url, &settings.news_url, &settings.launcher_url,
                           &settings.geocoding_url, &settings.forecast_url})
    *url = without_trailing_slash(*url);
  // With the file in /opt/app, "certs/root.pem" becomes "/opt/app/certs/root.pem". An empty value
  // is left alone, since joining it would turn it into the directory.
  if (!settings.ca_bundle.empty() && std::filesystem::path(settings.ca_bundle).is_relative())
    settings.ca_bundle = (file.parent_path() / settings.ca_bundle).string();
  return settings;
}

nlohmann::ordered_json deployment_json(const DeploymentSettings& settings) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const Field& field : FIELDS) json[field.key] = settings.*field.member;
  return json;
}

const DeploymentSettings& deployment() { return current(); }

// Assigns in place without a lock, so references already obtained from deployment() see the new
// values.
void set_deployment(DeploymentSettings settings) { current() = std::move(settings); }

}  // namespace zorvex
