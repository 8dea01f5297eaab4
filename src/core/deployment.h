#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>

namespace zorvex {

// Where this copy of the launcher finds its servers. Read once at start from
// zorvex-deployment.json beside the executable; every key has a compiled-in default.
struct DeploymentSettings {
  std::string api_url;               // launcher server origin, no trailing slash
  std::string ca_bundle;             // PEM file of trusted roots; empty: the system bundle
  std::string radio_server_url;
  std::string radio_stream_url;      // origin of the plain-HTTP stream host
  std::string updater_url;
  std::string news_url;
  std::string sounds_zip_url;
  std::string discord_client_id;
  std::string launcher_url;
  std::string publisher_public_key;  // base64 of a raw 32-byte Ed25519 key
  std::string geocoding_url;
  std::string forecast_url;
  std::string geolocation_url;
  std::string geolocation_fallback_url;
  std::string text_weather_url;
  // For whole-program test runs only: how long, in milliseconds, one second of the background
  // timing lasts that such a run needs short (the catalogue's auto-refresh, the notification
  // poller's interval, back-off and answer cache). A whole number 1..1000; anything else, or no
  // key, keeps 1000. Never written by deployment_json.
  int background_second_ms = 1000;

  static DeploymentSettings defaults();
  // `duration` of that timing as this run waits it.
  std::chrono::milliseconds background(std::chrono::milliseconds duration) const {
    return duration * background_second_ms / 1000;
  }
};

inline constexpr const char* DEPLOYMENT_FILE_NAME = "zorvex-deployment.json";

// Missing keys keep their defaults, unknown keys are ignored. A missing or malformed file gives
// the defaults and prints one warning. A relative `ca_bundle` is taken relative to the file.
DeploymentSettings load_deployment_settings(const std::filesystem::path& file);

// Every key with its value, in the file's order: what a deployment tool writes.
nlohmann::ordered_json deployment_json(const DeploymentSettings& settings);

// The settings of this process: set once at start before any other thread runs; managers copy
// what they need when they are constructed.
const DeploymentSettings& deployment();
void set_deployment(DeploymentSettings settings);

}  // namespace zorvex
