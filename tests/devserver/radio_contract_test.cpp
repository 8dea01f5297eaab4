// The radio against the real stand-in server: its station list, now-playing documents, listener
// events and plain-HTTP streams, at the addresses its deployment file names.
#include "core/deployment.h"
#include "demo_data.h"
#include "media/adult_approved_manager.h"
#include "media/radio_host.h"
#include "media/radio_manager.h"
#include "media/vlc_player.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zorvex {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;
using testing::DemoData;

// Stands in for the launcher window and accepts a warning at once, inside the call that shows it,
// so no test has to answer a dialog. The warnings are kept for the test to compare.
class AcceptingHost final : public RadioHost {
 public:
  std::string radio_window_title() const override { return "ZORVEX LAUNCHER"; }
  void show_radio_warning_dialog(const std::string&, const std::vector<std::string>& warnings,
                                 const std::string&, std::function<void()> on_accept,
                                 std::function<void()>) override {
    shown = warnings;
    on_accept();
  }
  std::vector<std::string> shown;
};

class RadioContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proxy settings from the environment would send the loopback requests and streams through a
    // proxy. They are removed before any client or player is created.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy"})
      ::unsetenv(name);
    ui::set_dispatcher(dispatcher_);
    const auto options = DemoData::server_options(folder_ / "deployment.json");
    server_ = std::make_unique<devserver::DevServer>(options);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    net::set_ca_bundle(server_->ca_file().string());
    deployment_ = load_deployment_settings(options.deployment_path());
  }
  void TearDown() override {
    // RadioManager was given a reference to the approvals, so it must go first. The server follows
    // once its clients are gone, and the dispatcher is taken away last, when nothing here can post
    // to it.
    radio_.reset();
    approvals_.reset();
    server_.reset();
    ui::set_dispatcher(nullptr);
  }
  // Kept out of SetUp because some tests need only the server and its addresses. It relies on
  // deployment_, which SetUp has filled.
  void start_radio() {
    approvals_ = std::make_unique<AdultApprovedManager>(
        AdultApprovedManager::Options{.home = home_.path(), .api_url = deployment_.api_url});
    radio_ = std::make_unique<RadioManager>(
        *approvals_,
        RadioManager::Options{
            .api_url = deployment_.api_url,
            .radio_server_url = deployment_.radio_server_url,
            .stream_url = deployment_.radio_stream_url,
            .username = [] { return std::optional<std::string>("ala"); },
            .make_player =
                [](std::string& error) -> std::unique_ptr<RadioPlayer> {
              // VLC decodes the real stream but sends the sound to its dummy output, so playing
              // works on machines without a sound device.
              return VlcPlayer::create({"--aout=dummy", "--no-video"}, error);
            },
            .metadata_interval = std::chrono::milliseconds(20)});
    radio_->set_parent_master(&host_);
  }
  // Asks the server itself how many listen to a station, so a test sees what the radio reported
  // and not what it believes. An unreadable answer gives -1, which keeps a failed request from
  // passing for zero listeners.
  int listeners(int station) {
    const auto answer = http_.send(net::Request::get(
        deployment_.radio_server_url + "/api/nowplaying/" + std::to_string(station)));
    return answer.json().value_or(Json::object()).value("/listeners/total"_json_pointer, -1);
  }

  std::shared_ptr<testing::ManualDispatcher> dispatcher_ = std::make_shared<testing::ManualDispatcher>();
  testing::TempDir folder_;
  testing::TempDir home_;
  std::unique_ptr<devserver::DevServer> server_;
  DeploymentSettings deployment_;
  testing::ConsoleCapture console_;
  net::HttpClient http_;
  // Declared before radio_, which keeps a pointer to it, and so destroyed after it.
  AcceptingHost host_;
  std::unique_ptr<AdultApprovedManager> approvals_;
  std::unique_ptr<RadioManager> radio_;
};

TEST_F(RadioContractTest, TheDeploymentNamesThePlainHttpStreamHost) {
  // Streams have an origin of their own on plain HTTP, while the station list and now-playing
  // documents stay under the main HTTPS origin.
  EXPECT_EQ(deployment_.radio_stream_url, server_->stream_origin());
  EXPECT_TRUE(deployment_.radio_stream_url.starts_with("http://127.0.0.1:"));
  EXPECT_EQ(deployment_.radio_server_url, server_->origin() + "/radio");
}

TEST_F(RadioContractTest, TheLocalStationPlaysWithItsTitleAndIsCountedAsAListener) {
  start_radio();
  // The list is loaded in the background, so the test waits for all three stations before it asks
  // about any of them.
  ASSERT_TRUE(testing::eventually([&] { return radio_->get_stations_slugs().size() == 3; }));
  EXPECT_THAT(radio_->get_stations_slugs(), ElementsAre("station_1", "station_2", "station_3"));
  EXPECT_TRUE(radio_->has_adult_content("station_3"));
  EXPECT_FALSE(radio_->has_adult_content("station_1"));
  EXPECT_TRUE(radio_->get_station_url().starts_with(deployment_.radio_stream_url));
  // "Brak informacji" is the text shown until a now-playing document has come in; a real title has
  // the form "artist - title".
  ASSERT_TRUE(testing::eventually([&] { return radio_->get_current_song() != "Brak informacji"; }));
  EXPECT_THAT(radio_->get_current_song(), ::testing::HasSubstr(" - "));
  EXPECT_FALSE(radio_->get_current_artist().empty());

  ASSERT_EQ(radio_->play().second, "Odtwarzanie");
  // play() only begins the playback. The state changes later, and the dispatcher has to be driven
  // until it does.
  EXPECT_TRUE(dispatcher_->run_until([&] { return radio_->player_state() == RadioPlayer::State::Playing; }));
  // The count goes to 1 and back to 0, which shows that both the start and the stop event reach
  // the server. They are sent apart from the calls, hence the polling.
  EXPECT_TRUE(testing::eventually([&] { return listeners(1) == 1; }));
  radio_->stop();
  EXPECT_TRUE(testing::eventually([&] { return listeners(1) == 0; }));
}

TEST_F(RadioContractTest, TheAdultStationAsksOnceAndPlaysAfterTheSwitch) {
  start_radio();
  ASSERT_TRUE(testing::eventually([&] { return radio_->get_stations_slugs().size() == 3; }));
  radio_->play();
  // The returned text still says that consent is needed, although the host has already given it
  // during the call. The checks that follow therefore see the new station, with no dispatcher work
  // run in between.
  EXPECT_EQ(radio_->switch_station("station_3").second, "Wymagane potwierdzenie");
  EXPECT_EQ(radio_->get_current_station().name, "Zorvex Nocna Zmiana");
  EXPECT_THAT(host_.shown, ElementsAre("💀 Mocne wulgaryzmy", "🔞 Treści dla dorosłych",
                                       "🌍 Wulgaryzmy obcojęzyczne"));
  EXPECT_TRUE(radio_->is_adult_approved("station_3"));
  // Playback on the new station resumes from a delayed task, so the manual clock is moved forward
  // in place of a real wait.
  dispatcher_->advance(500);
  EXPECT_TRUE(radio_->is_playing());
  EXPECT_TRUE(dispatcher_->run_until([&] { return radio_->player_state() == RadioPlayer::State::Playing; }));
  // Both counts must hold in the same check: the switch has to sign the listener off station 1 as
  // well as on to station 3.
  EXPECT_TRUE(testing::eventually([&] { return listeners(3) == 1 && listeners(1) == 0; }));
}

TEST_F(RadioContractTest, UnknownStationsAndBrokenEventsAreRefused) {
  // Each case has one thing wrong: a station number outside the three, a station that is no
  // number, an unknown action, an event without listener_id and an unknown stream path. Unknown
  // things give 404, malformed events 400.
  const struct {
    net::Request request;
    long status;
  } cases[] = {
      {net::Request::get(deployment_.radio_server_url + "/api/nowplaying/7"), 404},
      {net::Request::get(deployment_.radio_server_url + "/api/nowplaying/abc"), 404},
      {net::Request::post_json(deployment_.radio_server_url + "/api/nowplaying/1/listener",
                               {{"listener_id", "1-1000"}, {"action", "dance"}}), 400},
      {net::Request::post_json(deployment_.radio_server_url + "/api/nowplaying/1/listener",
                               {{"action", "start"}}), 400},
      {net::Request::get(deployment_.radio_stream_url + "/listen/nie/ma"), 404},
  };
  for (const auto& c : cases) EXPECT_EQ(http_.send(c.request).status, c.status) << c.request.url;
  // Uses the first case again, so the unknown station must stay at the head of the table.
  const auto missing = http_.send(cases[0].request).json().value_or(Json::object());
  // The defaults, 0 and true, are the opposite of what is expected, so a body without these fields
  // fails too.
  EXPECT_EQ(missing.value("code", 0), 404);
  EXPECT_EQ(missing.value("success", true), false);
}

}  // namespace
}  // namespace zorvex
