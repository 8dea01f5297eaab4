/*
 * Drives RadioManager against a fake HTTPS server, a fake player and a fake window, and checks
 * what it plays, reports and posts. start_radio() builds the manager; the server's station list
 * arrives in the background, so tests that need it call wait_for_stations() first. Delayed starts
 * and timeouts run when a test advances the manual dispatcher, not by the real clock. Listener
 * events come in on server threads and are gathered under mutex_, while player states are injected
 * through report().
 */
#include "core/version.h"
#include "fake_radio_player.h"
#include "media/adult_approved_manager.h"
#include "media/radio_host.h"
#include "media/radio_manager.h"
#include "net/http_client.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/fake_https_server.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>

namespace zorvex {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;

// Keeps the two callbacks instead of showing a window, so a test can check what holds while the
// question is open and then answer it by calling accept or reject.
class FakeHost final : public RadioHost {
 public:
  std::string radio_window_title() const override { return "ZORVEX LAUNCHER - test"; }
  void show_radio_warning_dialog(const std::string& name, const std::vector<std::string>& warnings,
                                 const std::string& slug, std::function<void()> on_accept,
                                 std::function<void()> on_reject) override {
    asked.push_back(name + " / " + slug + " / " + std::to_string(warnings.size()));
    accept = std::move(on_accept);
    reject = std::move(on_reject);
  }
  std::vector<std::string> asked;
  std::function<void()> accept, reject;
};

// Four stations, of which station_2 shares its slug with a built-in one, so the merged list has
// five entries. station_9 carries two flags that need consent, station_5 one that does not, and
// station_6 an address that play() refuses.
const char* const RADIOS = R"({"radios": [
  {"slug": "station_2", "station_id": 2, "name": "Dwójka", "url": "http://stream/2"},
  {"slug": "station_9", "apiUrl": "https://r/api/nowplaying/9", "name": "Mocna", "url": "http://stream/9",
   "flags": {"strongSwears": true, "foreignSwears": true}},
  {"slug": "station_5", "station_id": 5, "name": "Łagodna", "url": "http://stream/5",
   "flags": {"mildSwears": true}},
  {"slug": "station_6", "station_id": 6, "name": "Zła", "url": "file:///etc/passwd"}
]})";

// The launcher server and the radio server on one fake server; listener events are collected.
class RadioManagerTest : public ::testing::Test {
 protected:
  RadioManagerTest() {
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    ui::set_dispatcher(dispatcher_);
    server_.routes().Get("/api/radios", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // An empty list stands for a server that fails, which leaves the manager with its built-in
      // stations.
      if (radios_.empty()) {
        res.status = 500;
        return;
      }
      res.set_content(radios_, "application/json");
    });
    server_.routes().Get(R"(/radio/api/nowplaying/(\d+))",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           std::lock_guard lock(mutex_);
                           ++now_playing_asked_;
                           res.set_content(now_playing_[req.matches[1]].dump(), "application/json");
                         });
    server_.routes().Post(R"(/radio/api/nowplaying/(\d+)/listener)",
                          [this](const httplib::Request& req, httplib::Response& res) {
                            std::lock_guard lock(mutex_);
                            events_.push_back({std::stoi(req.matches[1]), Json::parse(req.body)});
                            res.set_content("{}", "application/json");
                          });
    server_.start();
  }
  ~RadioManagerTest() override {
    // The manager goes while the dispatcher is still set, because it may hand work to it for as
    // long as it lives.
    radio_.reset();
    ui::set_dispatcher(nullptr);
  }

  void start_radio(const std::string& radios, bool with_player = true,
                   milliseconds metadata_interval = hours(1)) {
    {
      std::lock_guard lock(mutex_);
      radios_ = radios;
    }
    approvals_ = std::make_unique<AdultApprovedManager>(AdultApprovedManager::Options{
        .home = home_.path(), .api_url = server_.origin(), .check_interval = hours(1)});
    RadioManager::Options options{
        .api_url = server_.origin(),
        .radio_server_url = server_.origin() + "/radio",
        .stream_url = "http://stream.test",
        .username = [] { return std::optional<std::string>("ala"); },
        .metadata_interval = metadata_interval,
        .ping_interval = hours(1),
    };
    if (with_player)
      options.make_player = [log = log_, gate = player_gate_](std::string&) {
        // Holds up the making of the player until the test opens the gate. A default shared_future
        // is not valid, so other tests pass straight through.
        if (gate.valid()) gate.wait();
        return std::make_unique<testing::FakePlayer>(log);
      };
    radio_ = std::make_unique<RadioManager>(*approvals_, std::move(options));
    radio_->set_parent_master(&host_);
  }
  void wait_for_stations(size_t count) {
    ASSERT_TRUE(testing::eventually([&] { return radio_->get_stations_slugs().size() == count; }));
  }
  // (station id, action) of the events received so far, once `count` have arrived.
  std::vector<std::pair<int, std::string>> events(size_t count) {
    // Waits for at least count events but returns all received so far, so a surplus one that has
    // arrived makes an ElementsAre check fail.
    EXPECT_TRUE(testing::eventually([&] {
      std::lock_guard lock(mutex_);
      return events_.size() >= count;
    }));
    std::lock_guard lock(mutex_);
    std::vector<std::pair<int, std::string>> seen;
    for (const auto& [id, body] : events_) seen.emplace_back(id, body["action"].get<std::string>());
    return seen;
  }
  void report(RadioPlayer::State state) { testing::report(*log_, state); }

  testing::TempDir home_;
  std::shared_ptr<testing::ManualDispatcher> dispatcher_ = std::make_shared<testing::ManualDispatcher>();
  testing::FakeHttpsServer server_;
  std::mutex mutex_;
  std::string radios_;
  std::map<std::string, Json> now_playing_;
  int now_playing_asked_ = 0;
  std::vector<std::pair<int, Json>> events_;
  // When valid, the player is made only once it is ready.
  std::shared_future<void> player_gate_;
  std::shared_ptr<testing::FakePlayer::Log> log_ = std::make_shared<testing::FakePlayer::Log>();
  FakeHost host_;
  std::unique_ptr<AdultApprovedManager> approvals_;
  std::unique_ptr<RadioManager> radio_;
};

TEST_F(RadioManagerTest, WithoutTheServersListTheBuiltInStationsPlay) {
  start_radio("");
  EXPECT_THAT(radio_->get_stations_slugs(), ElementsAre("station_1", "station_2"));
  EXPECT_EQ(radio_->get_current_station().slug, "station_1");
  EXPECT_EQ(radio_->get_station_url(), "http://stream.test/listen/zorvex-radios/live");
  EXPECT_EQ(radio_->get_current_song(), "Brak informacji");
  EXPECT_EQ(radio_->play(), (RadioManager::Result{true, "Odtwarzanie"}));
  EXPECT_TRUE(radio_->is_playing());
  EXPECT_EQ(radio_->play(), (RadioManager::Result{true, "Radio już gra"}));
  EXPECT_EQ(radio_->toggle(), (RadioManager::Result{true, "Zatrzymano"}));
  EXPECT_FALSE(radio_->is_playing());
  // Three calls but two events: the second play() found the radio already playing and posted
  // nothing.
  EXPECT_THAT(events(2), ElementsAre(std::pair{1, "start"}, std::pair{1, "stop"}));
  EXPECT_EQ(radio_->switch_station("station_7"), (RadioManager::Result{false, "Nie znaleziono: station_7"}));
  EXPECT_EQ(radio_->switch_station("station_1"), (RadioManager::Result{true, "To już aktualna stacja"}));
}

TEST_F(RadioManagerTest, ServerStationsArriveInTheBackgroundInTheirOrder) {
  start_radio(RADIOS);
  wait_for_stations(5);
  // The server's four keep their order, and the built-in station_1, which the server does not
  // list, goes to the end. station_2 takes the server's name, and the current station does not
  // change.
  EXPECT_THAT(radio_->get_stations_slugs(),
              ElementsAre("station_2", "station_9", "station_5", "station_6", "station_1"));
  EXPECT_EQ(radio_->get_stations_list().find("station_2")->name, "Dwójka");
  EXPECT_EQ(radio_->get_current_station().slug, "station_1");
}

// The new station starts 500 ms after the switch: at 499 the radio is still silent, and one more
// millisecond starts it. Both stops carry the old station's id 1 and precede the start with id 2,
// so a listener is signed off the old station before being counted on the new one.
TEST_F(RadioManagerTest, ASwitchWhilePlayingStopsTwiceAndStartsOnceAfterTheGap) {
  start_radio(RADIOS);
  wait_for_stations(5);
  radio_->play();
  EXPECT_EQ(radio_->switch_station("station_2"), (RadioManager::Result{true, "Przełączono na Dwójka"}));
  EXPECT_FALSE(radio_->is_playing()) << "the gap before the new station";
  EXPECT_EQ(radio_->get_current_song(), "Brak informacji");
  dispatcher_->advance(499);
  EXPECT_FALSE(radio_->is_playing());
  dispatcher_->advance(1);
  EXPECT_TRUE(radio_->is_playing());
  EXPECT_THAT(events(4), ElementsAre(std::pair{1, "start"}, std::pair{1, "stop"}, std::pair{1, "stop"},
                                     std::pair{2, "start"}));
  std::lock_guard lock(log_->mutex);
  EXPECT_EQ(log_->calls.back(), "start http://stream/2");
}

TEST_F(RadioManagerTest, AStopDuringTheGapOfASwitchKeepsTheRadioSilent) {
  start_radio(RADIOS);
  wait_for_stations(5);
  radio_->play();
  radio_->switch_station("station_2");
  // The start of station_2 is already scheduled here. stop() has to cancel it while the switch
  // itself stays in force; the 1000 ms below go well past the 500 ms gap.
  radio_->stop();
  dispatcher_->advance(1000);
  EXPECT_FALSE(radio_->is_playing());
  EXPECT_EQ(radio_->get_current_station().slug, "station_2");
}

TEST_F(RadioManagerTest, ListenerEventsCarryTheirKeysInOrder) {
  start_radio("");
  radio_->play();
  events(1);
  std::lock_guard lock(mutex_);
  const Json& event = events_[0].second;
  std::vector<std::string> keys;
  // ordered_json keeps the keys as they stood in the request body; plain json would sort them and
  // hide a changed order.
  for (const auto& [key, value] : event.items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("station_id", "listener_id", "username", "action", "user_agent",
                                "window_title", "timestamp"));
  EXPECT_EQ(event["station_id"], 1);
  EXPECT_EQ(event["listener_id"], radio_->listener_id());
  EXPECT_EQ(event["username"], "ala");
  EXPECT_EQ(event["user_agent"], std::string(USER_AGENT));
  EXPECT_EQ(event["window_title"], "ZORVEX LAUNCHER - test");
  EXPECT_THAT(radio_->listener_id(), ::testing::MatchesRegex("[0-9]+-[0-9]{4}"));
}

TEST_F(RadioManagerTest, VolumeIsTruncatedAndClamped) {
  start_radio("");
  // 0.29 * 100 is 28.999999999999996 in binary floating point, so truncation gives 28, and 0.999
  // gives 99 rather than 100. Values outside 0 to 1 end at 0 or 100.
  const struct {
    double fraction;
    int volume;
  } cases[] = {{0.29, 28}, {0.5, 50}, {1.0, 100}, {1.7, 100}, {-0.3, 0}, {0.999, 99}};
  for (const auto& c : cases) {
    radio_->set_volume(c.fraction);
    EXPECT_EQ(radio_->volume(), c.volume) << c.fraction;
    std::lock_guard lock(log_->mutex);
    EXPECT_EQ(log_->volumes.back(), c.volume) << c.fraction;
  }
  radio_->set_volume(0.29);
  // The status is worked out from the stored 28, so the fraction that was set does not come back.
  EXPECT_DOUBLE_EQ(radio_->get_status().volume, 0.28);
}

// For station_9 the question comes at the switch. While it is open, and after a rejection,
// station_5 stays current; acceptance completes the switch and stores the approval, which play()
// then finds.
TEST_F(RadioManagerTest, OnlyStationsThatNeedConsentAskAndAnAcceptedOneIsRemembered) {
  start_radio(RADIOS);
  wait_for_stations(5);
  EXPECT_EQ(radio_->switch_station("station_5").second, "Przełączono na Łagodna");
  EXPECT_EQ(radio_->play().second, "Odtwarzanie");
  EXPECT_TRUE(host_.asked.empty()) << "mild swearing plays without a dialog";
  radio_->stop();

  EXPECT_EQ(radio_->switch_station("station_9"), (RadioManager::Result{true, "Wymagane potwierdzenie"}));
  EXPECT_THAT(host_.asked, ElementsAre("Mocna / station_9 / 2"));
  EXPECT_EQ(radio_->get_current_station().slug, "station_5") << "nothing changes while asked";
  host_.reject();
  EXPECT_EQ(radio_->get_current_station().slug, "station_5");

  radio_->switch_station("station_9");
  host_.accept();
  EXPECT_EQ(radio_->get_current_station().slug, "station_9");
  EXPECT_TRUE(radio_->is_adult_approved("station_9"));
  // Just the leading field is compared, because the rest counts down while the test runs.
  EXPECT_EQ(radio_->get_remaining_approval_time("station_9").substr(0, 3), "04:");
  EXPECT_EQ(radio_->play().second, "Odtwarzanie");
  EXPECT_EQ(host_.asked.size(), 2u) << "an approved station plays without asking again";
  const RadioStatus status = radio_->get_status();
  EXPECT_TRUE(status.has_adult_content);
  EXPECT_TRUE(status.is_adult_approved);
  EXPECT_EQ(status.current_station, "Mocna");
}

TEST_F(RadioManagerTest, PlayOnAFlaggedStationWaitsForTheConsent) {
  start_radio(RADIOS);
  wait_for_stations(5);
  // Passing true skips the question for this switch alone. No approval is recorded, so play()
  // still asks.
  radio_->switch_station("station_9", true);
  EXPECT_EQ(radio_->get_current_station().slug, "station_9") << "forced past the consent";
  // The result is true although nothing plays yet: it tells that the request was taken, not that
  // the stream began. Use is_playing() to learn that.
  EXPECT_EQ(radio_->play(), (RadioManager::Result{true, "Wymagane potwierdzenie"}));
  EXPECT_FALSE(radio_->is_playing());
  host_.reject();
  EXPECT_FALSE(radio_->is_playing());
  radio_->play();
  host_.accept();
  EXPECT_TRUE(radio_->is_playing());
  EXPECT_TRUE(radio_->is_adult_approved("station_9"));

  radio_->set_parent_master(nullptr);
  radio_->stop();
  // Without this, the approval given above would let play() through and the absent window would
  // not matter.
  approvals_->remove_approval("station_9");
  EXPECT_EQ(radio_->play().second, "Wymagane potwierdzenie");
  EXPECT_FALSE(radio_->is_playing()) << "without a window to ask, nothing flagged plays";
}

TEST_F(RadioManagerTest, AStreamThatFailsEndsOrNeverOpensReturnsToStopped) {
  start_radio("");
  const struct {
    std::optional<RadioPlayer::State> report;
    const char* problem;
  } cases[] = {
      {RadioPlayer::State::Error, "Nie można odtworzyć stacji Zorvex PL-UA Radio"},
      {RadioPlayer::State::Ended, "Stacja Zorvex PL-UA Radio przestała nadawać"},
      {std::nullopt, "Stacja Zorvex PL-UA Radio nie odpowiada"},
  };
  size_t expected_events = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    ASSERT_EQ(radio_->play().second, "Odtwarzanie");
    if (c.report) {
      report(*c.report);
      // The manager handles a player's report through the dispatcher, so the state changes when
      // the due work runs.
      dispatcher_->run_due();
    } else {
      // With no report the player stays in Opening, and the timeout has to end the attempt.
      dispatcher_->advance(static_cast<int>(milliseconds(RadioManager::OPENING_TIMEOUT).count()));
    }
    EXPECT_FALSE(radio_->is_playing());
    EXPECT_EQ(radio_->take_playback_problem(), c.problem);
    EXPECT_EQ(radio_->take_playback_problem(), std::nullopt) << "told once";
    // Each round posts a start and a stop, so the totals are 2, 4 and 6.
    expected_events += 2;
    EXPECT_EQ(events(expected_events).back(), (std::pair<int, std::string>{1, "stop"}));
  }
  // A stream that plays is left alone, and a late report of a stopped one changes nothing.
  radio_->play();
  report(RadioPlayer::State::Playing);
  dispatcher_->advance(static_cast<int>(milliseconds(RadioManager::OPENING_TIMEOUT).count()));
  EXPECT_TRUE(radio_->is_playing());
  radio_->stop();
  // This error belongs to the stream just stopped, but it is handled after the next play() has
  // begun. The new stream has to survive it, so acting on a report without regard to which start
  // it came from would break this.
  report(RadioPlayer::State::Error);
  radio_->play();
  dispatcher_->run_due();
  EXPECT_TRUE(radio_->is_playing());
}

TEST_F(RadioManagerTest, ThePlayerIsMadeOnAWorkerAndItsLineKeepsItsPlace) {
  std::promise<void> made;
  // Set before start_radio(), which copies the gate into the function that makes the player.
  player_gate_ = made.get_future().share();
  testing::ConsoleCapture console;
  start_radio(RADIOS);  // does not wait for the player
  console::line("po");
  // "po" is printed while the player is still pending, yet the checks below want it after the two
  // start-up lines. Nothing about the player may show up before the gate opens.
  EXPECT_FALSE(console.contains("VLC"));
  made.set_value();
  wait_for_stations(5);
  radio_->switch_station("station_2");
  EXPECT_EQ(radio_->play(), (RadioManager::Result{true, "Odtwarzanie"}));
  const auto lines = console.lines();
  // Gives the index of the first line that starts with text, or lines.size() if there is none. The
  // strict comparisons below form a chain whose last link proves that "po" was found, and with it
  // the two lines before it.
  const auto at = [&](std::string_view text) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& line) { return line.find(text) == 0; }) -
           lines.begin();
  };
  EXPECT_LT(at("✅ VLC gotowy"), at("🎵 Radio Manager gotowy"));
  EXPECT_LT(at("🎵 Radio Manager gotowy"), at("po"));
  EXPECT_LT(at("po"), static_cast<long>(lines.size()));
}

TEST_F(RadioManagerTest, StreamsThatCannotStartAreRefused) {
  start_radio(RADIOS, false);
  EXPECT_EQ(radio_->play(), (RadioManager::Result{false, "VLC niedostępne"}));
  // The old manager has to go first, because start_radio() replaces the approvals_ object it still
  // uses.
  radio_.reset();
  start_radio(RADIOS);
  wait_for_stations(5);
  // Switching to station_6 works; its address is checked when play() is called.
  radio_->switch_station("station_6");
  EXPECT_EQ(radio_->play(), (RadioManager::Result{false, "Nieobsługiwany adres strumienia: file:///etc/passwd"}));
  EXPECT_FALSE(radio_->is_playing());
  radio_->switch_station("station_2");
  // From here the player itself turns the start down, and play() passes on its text.
  log_->refuse = true;
  EXPECT_EQ(radio_->play(), (RadioManager::Result{false, "odtwarzacz odmówił"}));
  EXPECT_FALSE(radio_->is_playing());
}

TEST_F(RadioManagerTest, NowPlayingShowsTheSongOrThatTheStationIsOffline) {
  {
    std::lock_guard lock(mutex_);
    now_playing_["1"] = Json::parse(R"({"is_online": true,
      "now_playing": {"song": {"text": "Chet Porter - Aluko River", "artist": "Chet Porter"}}})");
  }
  testing::ConsoleCapture console;
  start_radio("", true, milliseconds(5));
  ASSERT_TRUE(testing::eventually([&] { return radio_->get_current_song() == "Chet Porter - Aluko River"; }));
  EXPECT_EQ(radio_->get_current_artist(), "Chet Porter");
  EXPECT_TRUE(console.contains("🎵 Chet Porter - Aluko River"));
  // The cases run in order on one manager, each starting from the song the last one left. A null
  // artist reads as empty. The second case changes the artist under the same text and is ignored,
  // so the artist is taken over together with a new text. A null now_playing leaves the song
  // alone. A false or absent is_online shows the offline text with no artist, and the last case
  // brings a song back after that.
  const struct {
    const char* document;
    const char* song;
    const char* artist;
  } cases[] = {
      {R"({"is_online": true, "now_playing": {"song": {"text": "Inny", "artist": null}}})", "Inny", ""},
      {R"({"is_online": true, "now_playing": {"song": {"text": "Inny", "artist": "Zmiana"}}})", "Inny", ""},
      {R"({"is_online": true, "now_playing": null})", "Inny", ""},
      {R"({"is_online": false, "now_playing": {"song": {"text": "Stary"}}})", "🔴 Stacja offline", ""},
      {R"({"now_playing": {"song": {"text": "Bez flagi"}}})", "🔴 Stacja offline", ""},
      {R"({"is_online": true, "now_playing": {"song": {"text": "Wróciła", "artist": "A"}}})", "Wróciła", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    int asked = 0;
    {
      // The document is swapped and the counter read under one lock, so a request counted after
      // asked is answered with the new document.
      std::lock_guard lock(mutex_);
      now_playing_["1"] = Json::parse(c.document);
      asked = now_playing_asked_;
    }
    // Two more requests: the second one began after the document changed, and has been read once
    // the third arrives.
    ASSERT_TRUE(testing::eventually([&] {
      std::lock_guard lock(mutex_);
      return now_playing_asked_ >= asked + 3;
    }));
    EXPECT_EQ(radio_->get_current_song(), c.song);
    EXPECT_EQ(radio_->get_current_artist(), c.artist);
  }
}

}  // namespace
}  // namespace zorvex
