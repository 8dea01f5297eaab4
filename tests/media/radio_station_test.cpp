/*
 * Checks, without any network, how a station list comes out of the built-in pair and the server's
 * JSON answer. One constant built-in list is the fallback for the merges, whose result is an
 * optional list searched by slug. The later tests go through tables of single-record answers to
 * settle where a station's id comes from and which content flags ask for consent.
 */
#include "media/radio_station.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvex {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;

// The two hosts differ so that a URL built on the wrong one fails: station_1 streams from the
// first, while its API address and station_2's stream are on the second.
const StationList BUILT_IN = built_in_stations("http://stream.test", "https://radio.test");

TEST(RadioStations, BuiltInStationsInTheirOrderOnTheirHosts) {
  ASSERT_THAT(BUILT_IN.slugs(), ElementsAre("station_1", "station_2"));
  const RadioStation& first = BUILT_IN.stations()[0];
  EXPECT_EQ(first.name, "Zorvex PL-UA Radio");
  EXPECT_EQ(first.url, "http://stream.test/listen/zorvex-radios/live");
  EXPECT_EQ(first.api_url, "https://radio.test/api/nowplaying/1");
  EXPECT_EQ(BUILT_IN.stations()[1].url, "https://radio.test/listen/zorvex-radio-pl/live-pl");
  EXPECT_EQ(BUILT_IN.stations()[1].station_id, 2);
  EXPECT_EQ(BUILT_IN.stations()[1].icon, "🎵");
}

TEST(RadioStations, ServerStationsComeFirstAndBuiltInOnesFillIn) {
  // Three entries carry no usable slug (missing, empty, not an object at all) and are skipped
  // without spoiling the rest. The server's order is kept, and station_1, which the answer lacks,
  // is added at the end.
  const Json answer = Json::parse(R"({"radios": [
    {"slug": "station_2", "station_id": 22, "name": "Serwerowa", "url": "http://s/2"},
    {"name": "bez slugu"},
    {"slug": "", "name": "pusty slug"},
    "nie obiekt",
    {"slug": "station_9", "apiUrl": "https://r/api/nowplaying/9", "flags": {"strongSwears": true}}
  ]})");
  const auto merged = merge_server_stations(answer, BUILT_IN);
  ASSERT_TRUE(merged);
  EXPECT_THAT(merged->slugs(), ElementsAre("station_2", "station_9", "station_1"));
  // The server's record replaces the built-in one whole: the built-in icon 🎵 does not survive the
  // merge.
  const RadioStation* second = merged->find("station_2");
  EXPECT_EQ(second->name, "Serwerowa");
  EXPECT_EQ(second->station_id, 22);
  EXPECT_EQ(second->icon, "📻") << "the server's record, with the default icon";
  EXPECT_EQ(second->description, "");
  const RadioStation* ninth = merged->find("station_9");
  EXPECT_EQ(ninth->station_id, 9);
  EXPECT_EQ(ninth->api_url, "https://r/api/nowplaying/9");
  EXPECT_TRUE(ninth->flags.strongSwears);
  EXPECT_FALSE(ninth->flags.racist);

  EXPECT_THAT(merge_server_stations(Json::parse(R"({"radios": []})"), BUILT_IN)->slugs(),
              ElementsAre("station_1", "station_2"));
  EXPECT_THAT(merge_server_stations(Json::object(), BUILT_IN)->slugs(),
              ElementsAre("station_1", "station_2"));
  // An answer that is no object gives no list at all, unlike an object without radios, which gives
  // the built-in stations.
  EXPECT_FALSE(merge_server_stations(Json::array(), BUILT_IN));
}

TEST(RadioStations, IdComesFromTheRecordElseFromTheNowPlayingAddress) {
  // A nonzero whole station_id wins over the address; 0 and the string "5" fall back to it and
  // give 4. From the address the digits right after nowplaying/ count, so 12/listener gives 12,
  // while x, -3, nothing and 99999999999, too big for a 32-bit int, give 0.
  const struct {
    Json entry;
    int id;
  } cases[] = {
      {{{"slug", "a"}, {"apiUrl", "https://r/api/nowplaying/7"}}, 7},
      {{{"slug", "a"}, {"apiUrl", "https://r/api/nowplaying/x/"}}, 0},
      {{{"slug", "a"}, {"apiUrl", "https://r/api/nowplaying/12/listener"}}, 12},
      {{{"slug", "a"}, {"apiUrl", "https://r/api/nowplaying/"}}, 0},
      {{{"slug", "a"}, {"apiUrl", "https://r/api/nowplaying/-3"}}, 0},
      {{{"slug", "a"}, {"apiUrl", "https://r/api/nowplaying/99999999999"}}, 0},
      {{{"slug", "a"}}, 0},
      {{{"slug", "a"}, {"station_id", 0}, {"apiUrl", "/api/nowplaying/4"}}, 4},
      {{{"slug", "a"}, {"station_id", 5}, {"apiUrl", "/api/nowplaying/4"}}, 5},
      {{{"slug", "a"}, {"station_id", "5"}, {"apiUrl", "/api/nowplaying/4"}}, 4},
  };
  for (const auto& c : cases) {
    const auto merged = merge_server_stations(Json{{"radios", Json::array({c.entry})}}, BUILT_IN);
    EXPECT_EQ(merged->find("a")->station_id, c.id) << c.entry.dump();
  }
}

TEST(RadioStations, OnlyRacismStrongSwearingAndAdultContentNeedConsent) {
  const struct {
    const char* flag;
    bool consent;
    const char* warning;
  } cases[] = {
      {"racist", true, "🚫 Teksty rasistowskie"},
      {"strongSwears", true, "💀 Mocne wulgaryzmy"},
      {"adultContent", true, "🔞 Treści dla dorosłych"},
      {"mildSwears", false, "🤬 Lekkie wulgaryzmy"},
      {"foreignSwears", false, "🌍 Wulgaryzmy obcojęzyczne"},
  };
  for (const auto& c : cases) {
    // One flag is set at a time, so the exact match on the warnings also catches a text shown for
    // the wrong flag.
    const StationFlags flags = StationFlags::from_json({{c.flag, true}});
    EXPECT_EQ(flags.need_consent(), c.consent) << c.flag;
    EXPECT_THAT(flags.warning_texts(), ElementsAre(c.warning)) << c.flag;
  }
  EXPECT_FALSE(StationFlags::from_json({{"racist", "tak"}, {"adultContent", 1}}).need_consent())
      << "only true counts as set";
  // The flags are given in another order than the warnings come out: the texts follow their own
  // fixed order, those that need consent first.
  EXPECT_THAT(StationFlags::from_json({{"foreignSwears", true}, {"mildSwears", true},
                                       {"adultContent", true}, {"racist", true}})
                  .warning_texts(),
              ElementsAre("🚫 Teksty rasistowskie", "🔞 Treści dla dorosłych",
                          "🤬 Lekkie wulgaryzmy", "🌍 Wulgaryzmy obcojęzyczne"));
}

}  // namespace
}  // namespace zorvex
