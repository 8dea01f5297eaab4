#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// The content flags of a station; a flag the server leaves out is false.
struct StationFlags {
  bool racist = false;
  bool mildSwears = false;
  bool strongSwears = false;
  bool foreignSwears = false;
  bool adultContent = false;

  static StationFlags from_json(const nlohmann::ordered_json& flags);
  // Racist texts, strong swearing and adult content need the listener's consent; milder flags
  // are only shown as warnings beside them.
  bool need_consent() const { return racist || strongSwears || adultContent; }
  // One text per flag that is set, in the order a warning lists them.
  std::vector<std::string> warning_texts() const;
};

struct RadioStation {
  std::string slug;
  int station_id = 0;  // 0: neither the server's record nor its now-playing address gave one
  std::string name;
  std::string url;      // the stream
  std::string api_url;  // now-playing address as published; requests are built from station_id
  std::string icon = "📻";
  std::string description;
  StationFlags flags;
};

// Stations keyed by slug, in the order they were added.
class StationList {
 public:
  const std::vector<RadioStation>& stations() const { return stations_; }
  std::vector<std::string> slugs() const;
  const RadioStation* find(std::string_view slug) const;
  bool contains(std::string_view slug) const { return find(slug) != nullptr; }
  // Adds the station at the end, or replaces the one with its slug in place.
  void put(RadioStation station);
  bool empty() const { return stations_.empty(); }
  size_t size() const { return stations_.size(); }

 private:
  std::vector<RadioStation> stations_;
};

// The two stations every launcher knows, in their order: the first streams over plain HTTP from
// the stream host, the second over HTTPS from the radio server.
StationList built_in_stations(std::string_view stream_url, std::string_view radio_server_url);

// The id in a now-playing address: the text after the first "/nowplaying/" up to the next "/",
// read as a whole number; anything else gives 0.
int station_id_from_api_url(std::string_view api_url);

// The server's "/api/radios" answer: its `radios` in order (entries without a slug skipped),
// then each built-in station whose slug the server did not list. Empty when the answer is not a
// JSON object.
std::optional<StationList> merge_server_stations(const nlohmann::ordered_json& answer,
                                                  const StationList& built_in);

}  // namespace zorvex
