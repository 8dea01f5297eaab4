#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace zorvex::devserver {

// The demo radio: three stations on the plain-HTTP stream host, the third flagged for adults so
// that the launcher's consent step can be tried, each with a playlist that turns over by the
// clock.
struct DemoStation {
  std::string slug;
  int id = 0;
  std::string name;
  std::string mount;  // the stream's path on the stream host
  std::string icon;
  std::string description;
  nlohmann::ordered_json flags;
  std::vector<std::string> songs;  // "Artist - Title"
};

inline constexpr std::chrono::seconds DEMO_SONG_LENGTH{180};

const std::vector<DemoStation>& demo_stations();
const DemoStation* demo_station(int id);

// "/api/radios": every station, with its stream on `stream_origin` and its now-playing address
// under `radio_origin`.
nlohmann::ordered_json radios_answer(const std::string& stream_origin,
                                     const std::string& radio_origin);

// The station's now-playing document, shaped as an AzuraCast server's, at `now`.
nlohmann::ordered_json now_playing_document(const DemoStation& station,
                                            const std::string& stream_origin,
                                            std::chrono::system_clock::time_point now,
                                            int listeners);

}  // namespace zorvex::devserver
