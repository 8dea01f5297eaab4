/*
 * Serves the demo radio's station list and now-playing documents from a fixed table, with no
 * stored playback state. What a station plays is computed from the time passed in: the clock is
 * divided into slots of one song length, and the slot number picks the song, its start and its
 * neighbours. Two calls within the same slot therefore agree on the song, and every caller sees
 * the same playlist position.
 */
#include "content/demo_radio.h"

#include <fmt/format.h>

#include <functional>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;

Json flags(bool strong, bool adult, bool foreign) {
  return {{"racist", false}, {"mildSwears", false}, {"strongSwears", strong},
          {"foreignSwears", foreign}, {"adultContent", adult}};
}

// Splits at the first " - ": "Nocny Serwer - Respawn" gives the artist "Nocny Serwer" and, three
// characters further on, the title "Respawn". Text without the separator becomes the title, with
// an empty artist.
Json song(const std::string& text) {
  const size_t dash = text.find(" - ");
  const std::string artist = dash == std::string::npos ? "" : text.substr(0, dash);
  const std::string title = dash == std::string::npos ? text : text.substr(dash + 3);
  // The id is the hash of the text, padded with zeros to 32 hex digits, so a song has the same id
  // as the current, next or past one. std::hash promises equal values only within one run of the
  // program.
  return {{"id", fmt::format("{:032x}", std::hash<std::string>{}(text))},
          {"art", ""},
          {"custom_fields", Json::array()},
          {"text", text},
          {"artist", artist},
          {"title", title},
          {"album", ""},
          {"genre", ""},
          {"isrc", ""},
          {"lyrics", ""}};
}

// The two parts are simply joined and the mounts start with a slash, so the origin must come
// without one at its end.
std::string listen_url(const DemoStation& station, const std::string& stream_origin) {
  return stream_origin + station.mount;
}

}  // namespace

const std::vector<DemoStation>& demo_stations() {
  static const std::vector<DemoStation> stations = {
      {"station_1", 1, "Zorvex PL-UA Radio", "/listen/zorvex-radios/live", "📻",
       "Najlepsze hity dla graczy", flags(false, false, false),
       {"Pixel Wanderers - Ostatni Poziom", "Nocny Serwer - Respawn", "Ósemka Bitów - Boss Fight"}},
      {"station_2", 2, "Zorvex Radio Gamin", "/listen/zorvex-radio-pl/live-pl", "🎵",
       "Polskie hity 24/7", flags(false, false, false),
       {"Kraina Lagu - Ping 300", "Zespół Zapis Gry - Checkpoint", "Smocza Jama - Level Up"}},
      {"station_3", 3, "Zorvex Nocna Zmiana", "/listen/zorvex-nocna/live", "🌙",
       "Ostre brzmienia po północy", flags(true, true, true),
       {"Bez Cenzury - Rage Quit", "Gniew Serwerowni - Lag", "Czarny Ekran - Game Over"}},
  };
  return stations;
}

const DemoStation* demo_station(int id) {
  // Has to be a reference: the address returned is that of the table's own element, which outlives
  // the loop. A copy would not.
  for (const DemoStation& station : demo_stations())
    if (station.id == id) return &station;
  return nullptr;
}

Json radios_answer(const std::string& stream_origin, const std::string& radio_origin) {
  Json radios = Json::array();
  for (const DemoStation& station : demo_stations()) {
    radios.push_back({{"slug", station.slug},
                      {"station_id", station.id},
                      {"name", station.name},
                      {"url", listen_url(station, stream_origin)},
                      {"apiUrl", fmt::format("{}/api/nowplaying/{}", radio_origin, station.id)},
                      {"icon", station.icon},
                      {"description", station.description},
                      {"flags", station.flags}});
  }
  return {{"radios", radios}};
}

Json now_playing_document(const DemoStation& station, const std::string& stream_origin,
                          std::chrono::system_clock::time_point now, int listeners) {
  using namespace std::chrono;
  const long long seconds_now = duration_cast<seconds>(now.time_since_epoch()).count();
  const long long length = DEMO_SONG_LENGTH.count();
  // Whole songs since the epoch, used both as the play's sh_id and to pick the song. At 1000000
  // seconds, with songs of 180, the slot is 5555, it started at 999900, and 100 seconds have
  // elapsed with 80 remaining.
  const long long slot = seconds_now / length;
  // Wraps the slot number round the playlist, so the list must not be empty: slot 5555 with three
  // songs gives index 2, the third song, and slot 5556 starts again at index 0.
  const auto song_at = [&](long long index) {
    return station.songs[static_cast<size_t>(index % static_cast<long long>(station.songs.size()))];
  };
  const long long started = slot * length;
  const long long elapsed = seconds_now - started;
  const Json counts = {{"total", listeners}, {"unique", listeners}, {"current", listeners}};
  const std::string url = listen_url(station, stream_origin);
  Json history = Json::array();
  // Newest first. For slot 5555 the entries are 5554, 5553 and 5552, started at 999720, 999540 and
  // 999360. With three songs in the list, the oldest entry is the same song as the one playing
  // now.
  for (long long back = 1; back <= 3; ++back)
    history.push_back({{"sh_id", slot - back},
                       {"played_at", started - back * length},
                       {"duration", length},
                       {"playlist", "Demo"},
                       {"streamer", ""},
                       {"is_request", false},
                       {"song", song(song_at(slot - back))}});
  return {
      {"station",
       {{"id", station.id},
        {"name", station.name},
        {"shortcode", station.slug},
        {"description", station.description},
        {"frontend", "icecast"},
        {"backend", "liquidsoap"},
        {"timezone", "Europe/Warsaw"},
        {"listen_url", url},
        {"url", nullptr},
        {"public_player_url", ""},
        {"playlist_pls_url", ""},
        {"playlist_m3u_url", ""},
        {"is_public", true},
        {"requests_enabled", false},
        {"mounts",
         Json::array({{{"id", station.id},
                       {"name", station.mount},
                       {"url", url},
                       {"bitrate", 128},
                       {"format", "mp3"},
                       {"listeners", counts},
                       {"path", station.mount},
                       {"is_default", true}}})},
        {"remotes", Json::array()},
        {"hls_enabled", false},
        {"hls_is_default", false},
        {"hls_url", nullptr},
        {"hls_listeners", 0}}},
      {"listeners", counts},
      {"live", {{"is_live", false}, {"streamer_name", ""}, {"broadcast_start", nullptr}, {"art", nullptr}}},
      {"now_playing",
       {{"sh_id", slot},
        {"played_at", started},
        {"duration", length},
        {"playlist", "Demo"},
        {"streamer", ""},
        {"is_request", false},
        {"song", song(song_at(slot))},
        {"elapsed", elapsed},
        {"remaining", length - elapsed}}},
      {"playing_next",
       {{"cued_at", started + length - 15},
        {"played_at", started + length},
        {"duration", static_cast<double>(length)},
        {"playlist", "Demo"},
        {"is_request", false},
        {"song", song(song_at(slot + 1))}}},
      {"song_history", history},
      {"is_online", true},
      {"cache", nullptr},
  };
}

}  // namespace zorvex::devserver
