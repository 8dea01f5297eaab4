/*
 * Turns the radio server's JSON into station records and keeps them in a list keyed by slug.
 * merge_server_stations walks the answer, builds each station through the small field readers and
 * puts it in the list, then fills in the built-in stations. The readers give a neutral value for
 * an absent or wrongly typed field, so one bad field does not lose the whole station. No state is
 * shared between calls.
 */
#include "media/radio_station.h"

#include "core/console.h"

#include <charconv>

namespace zorvex {
namespace {

// The type is tested before get, which would throw on a value that is not a string.
std::string text_field(const nlohmann::ordered_json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag(const nlohmann::ordered_json& flags, const char* key) {
  const auto it = flags.find(key);
  return it != flags.end() && it->is_boolean() && it->get<bool>();
}

// The whole text has to be a positive int: "12" gives 12, while "", "12a", "-3" and "99999999999"
// all give 0.
int whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

RadioStation station_from_json(const nlohmann::ordered_json& entry, std::string slug) {
  RadioStation station;
  station.slug = std::move(slug);
  const auto id = entry.find("station_id");
  if (id != entry.end() && id->is_number_integer()) {
    // Range is checked on the wide value before narrowing. An id outside 1 to INT32_MAX leaves
    // station_id at 0, so the address below can still supply one.
    const auto value = id->get<long long>();
    if (value > 0 && value <= INT32_MAX) station.station_id = static_cast<int>(value);
  }
  station.name = text_field(entry, "name");
  station.url = text_field(entry, "url");
  station.api_url = text_field(entry, "apiUrl");
  // Needs api_url to be read already; an id given in the record takes precedence.
  if (station.station_id == 0) station.station_id = station_id_from_api_url(station.api_url);
  const auto icon = entry.find("icon");
  // Not read with text_field, which would replace the default icon with an empty string when the
  // server sends none.
  if (icon != entry.end() && icon->is_string()) station.icon = icon->get<std::string>();
  station.description = text_field(entry, "description");
  const auto flags = entry.find("flags");
  if (flags != entry.end() && flags->is_object()) station.flags = StationFlags::from_json(*flags);
  return station;
}

}  // namespace

StationFlags StationFlags::from_json(const nlohmann::ordered_json& flags) {
  return {.racist = flag(flags, "racist"),
          .mildSwears = flag(flags, "mildSwears"),
          .strongSwears = flag(flags, "strongSwears"),
          .foreignSwears = flag(flags, "foreignSwears"),
          .adultContent = flag(flags, "adultContent")};
}

// The three flags that need_consent looks at come first, the milder two after them.
std::vector<std::string> StationFlags::warning_texts() const {
  std::vector<std::string> texts;
  if (racist) texts.emplace_back("🚫 Teksty rasistowskie");
  if (strongSwears) texts.emplace_back("💀 Mocne wulgaryzmy");
  if (adultContent) texts.emplace_back("🔞 Treści dla dorosłych");
  if (mildSwears) texts.emplace_back("🤬 Lekkie wulgaryzmy");
  if (foreignSwears) texts.emplace_back("🌍 Wulgaryzmy obcojęzyczne");
  return texts;
}

std::vector<std::string> StationList::slugs() const {
  std::vector<std::string> slugs;
  slugs.reserve(stations_.size());
  for (const RadioStation& station : stations_) slugs.push_back(station.slug);
  return slugs;
}

// The pointer refers into the vector, so a later put can invalidate it or change the station
// behind it.
const RadioStation* StationList::find(std::string_view slug) const {
  for (const RadioStation& station : stations_)
    if (station.slug == slug) return &station;
  return nullptr;
}

// Keeps slugs unique. When the server lists a slug twice, the later entry's data wins but stays at
// the first one's position.
void StationList::put(RadioStation station) {
  for (RadioStation& existing : stations_) {
    if (existing.slug == station.slug) {
      existing = std::move(station);
      return;
    }
  }
  stations_.push_back(std::move(station));
}

// The paths added here start with "/", so both base addresses are expected without a trailing one.
StationList built_in_stations(std::string_view stream_url, std::string_view radio_server_url) {
  const std::string server(radio_server_url);
  StationList list;
  list.put({.slug = "station_1",
            .station_id = 1,
            .name = "Zorvex PL-UA Radio",
            .url = std::string(stream_url) + "/listen/zorvex-radios/live",
            .api_url = server + "/api/nowplaying/1",
            .icon = "📻",
            .description = "Najlepsze hity dla graczy",
            .flags = {}});
  list.put({.slug = "station_2",
            .station_id = 2,
            .name = "Zorvex Radio Gamin",
            .url = server + "/listen/zorvex-radio-pl/live-pl",
            .api_url = server + "/api/nowplaying/2",
            .icon = "🎵",
            .description = "Polskie hity 24/7",
            .flags = {}});
  return list;
}

int station_id_from_api_url(std::string_view api_url) {
  constexpr std::string_view MARK = "/nowplaying/";
  const size_t start = api_url.find(MARK);
  if (start == std::string_view::npos) return 0;
  // For "/api/nowplaying/2/x" the mark starts at 4 and is 12 long, so rest is "2/x" and the cut at
  // "/" leaves "2". With no further "/", find gives npos and substr keeps the whole rest.
  std::string_view rest = api_url.substr(start + MARK.size());
  return whole_number(rest.substr(0, rest.find('/')));
}

std::optional<StationList> merge_server_stations(const nlohmann::ordered_json& answer,
                                                  const StationList& built_in) {
  // Only a non-object answer gives nullopt; an object without a usable "radios" array still yields
  // the built-in stations.
  if (!answer.is_object()) return std::nullopt;
  const auto radios = answer.find("radios");
  const bool listed = radios != answer.end() && radios->is_array();
  console::print("📡 Otrzymano {} stacji", listed ? radios->size() : 0);
  StationList list;
  if (listed) {
    for (const auto& entry : *radios) {
      if (!entry.is_object()) continue;
      std::string slug = text_field(entry, "slug");
      if (slug.empty()) continue;
      RadioStation station = station_from_json(entry, std::move(slug));
      console::print("  ✅ {}: {}", station.slug, station.name);
      list.put(std::move(station));
    }
  }
  // Runs after the server's entries, so the server's version of a built-in station is kept.
  for (const RadioStation& station : built_in.stations())
    if (!list.contains(station.slug)) list.put(station);
  return list;
}

}  // namespace zorvex
