#include "media/adult_approved_manager.h"
#include "media/radio_manager.h"
#include "media/stream_server.h"
#include "media/vlc_player.h"
#include "support/eventually.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace zorvex {
namespace {

using namespace std::chrono;

// libVLC with no sound card: the dummy output still runs the clock, so Playing is reached.
std::unique_ptr<RadioPlayer> make_quiet_player(std::string& error) {
  // libVLC sends even loopback requests through a proxy.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy"})
    ::unsetenv(name);
  return VlcPlayer::create({"--aout=dummy", "--no-video"}, error);
}

TEST(VlcPlayer, PlaysTheStreamHostsMp3AndStops) {
  testing::StreamServer stream;
  std::string error;
  auto player = make_quiet_player(error);
  ASSERT_TRUE(player) << error;
  std::atomic<bool> reported_playing = false;
  player->set_listener([&](RadioPlayer::State state) {
    if (state == RadioPlayer::State::Playing) reported_playing = true;
  });
  const auto [started, why] = player->start(stream.origin() + "/listen/zorvex-radios/live", 40);
  ASSERT_TRUE(started) << why;
  EXPECT_TRUE(testing::eventually([&] { return player->state() == RadioPlayer::State::Playing; }));
  EXPECT_TRUE(testing::eventually([&] { return reported_playing.load(); }));
  player->stop();
  EXPECT_EQ(player->state(), RadioPlayer::State::Idle);
  EXPECT_GE(stream.listeners_served(), 1);
}

// Through the radio manager as the sidebar uses it: a real stream plays, one that cannot be
// opened returns the radio to stopped with a message.
TEST(VlcPlayer, TheRadioPlaysAStreamAndGivesUpOnOneThatCannotOpen) {
  testing::StreamServer stream;
  testing::TempDir home;
  auto dispatcher = std::make_shared<testing::ManualDispatcher>();
  ui::set_dispatcher(dispatcher);
  {
    // No launcher or radio server answers: the built-in stations, no now-playing text.
    AdultApprovedManager approvals({.home = home.path(), .api_url = "http://127.0.0.1:9",
                                    .check_interval = hours(1)});
    RadioManager radio(approvals, {.api_url = "http://127.0.0.1:9",
                                   .radio_server_url = "http://127.0.0.1:9",
                                   .stream_url = stream.origin(),
                                   .make_player = make_quiet_player,
                                   .metadata_interval = hours(1),
                                   .ping_interval = hours(1)});
    ASSERT_EQ(radio.play().second, "Odtwarzanie");
    EXPECT_TRUE(dispatcher->run_until(
        [&] { return radio.player_state() == RadioPlayer::State::Playing; }));
    dispatcher->run_due();
    EXPECT_TRUE(radio.is_playing());
    EXPECT_EQ(radio.stop().second, "Zatrzymano");
    EXPECT_FALSE(radio.is_playing());

    radio.switch_station("station_2");  // its stream is on the radio server, which is not there
    ASSERT_EQ(radio.play().second, "Odtwarzanie");
    EXPECT_TRUE(dispatcher->run_until([&] { return !radio.is_playing(); }));
    const auto problem = radio.take_playback_problem();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(*problem == "Nie można odtworzyć stacji Zorvex Radio Gamin" ||
                *problem == "Stacja Zorvex Radio Gamin przestała nadawać")
        << *problem;
    radio.shutdown();
    EXPECT_EQ(radio.play().second, "VLC niedostępne") << "libVLC is released at shutdown";
  }
  ui::set_dispatcher(nullptr);
}

}  // namespace
}  // namespace zorvex
