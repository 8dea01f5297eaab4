// The media managers against the real stand-in server, at the addresses its deployment file names.
#include "core/deployment.h"
#include "demo_data.h"
#include "media/sound_files.h"
#include "media/sound_manager.h"
#include "media/weather_forecast.h"
#include "media/weather_reading.h"
#include "media/weather_services.h"
#include "net/http_client.h"
#include "server/dev_server.h"
#include "support/console_capture.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace zorvex {
namespace {

using testing::DemoData;

// The managers deliver their results through the UI dispatcher. A manual one is installed here, so
// that work runs only when a test drives it.
class MediaContractTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_dispatcher(dispatcher_); }
  void TearDown() override {
    server_.reset();
    ui::set_dispatcher(nullptr);
  }

  // An ASSERT in a helper leaves only the helper, so tests wrap this call in
  // ASSERT_NO_FATAL_FAILURE to stop when the server did not start.
  void start_server(devserver::ServerOptions options) {
    server_ = std::make_unique<devserver::DevServer>(options);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    net::set_ca_bundle(server_->ca_file().string());
    deployment_ = load_deployment_settings(options.deployment_path());
  }
  devserver::ServerOptions options() { return DemoData::server_options(folder_ / "deployment.json"); }
  // Must follow start_server, which fills in the addresses. They are passed by position, so their
  // order has to match the options type.
  WeatherServices weather() {
    return WeatherServices({deployment_.geocoding_url, deployment_.forecast_url,
                            deployment_.geolocation_url, deployment_.geolocation_fallback_url,
                            deployment_.text_weather_url});
  }

  std::shared_ptr<testing::ManualDispatcher> dispatcher_ = std::make_shared<testing::ManualDispatcher>();
  testing::TempDir folder_;
  testing::TempDir home_;
  std::unique_ptr<devserver::DevServer> server_;
  DeploymentSettings deployment_;
  testing::ConsoleCapture console_;
};

TEST_F(MediaContractTest, TheSoundPackComesFromItsDefaultAddressWithAllNineSounds) {
  ASSERT_NO_FATAL_FAILURE(start_server(options()));
  // The name is percent-encoded UTF-8: %C5%BA is ź and %C4%99 is ę, which makes dźwięki.zip.
  EXPECT_TRUE(deployment_.sounds_zip_url.ends_with("/sounds/d%C5%BAwi%C4%99ki.zip"));
  SoundManager sounds({home_.path(), deployment_.sounds_zip_url});
  sounds.open();
  // Driving the dispatcher while waiting is what lets results queued for the UI thread arrive; a
  // plain sleep would leave them in the queue.
  ASSERT_TRUE(dispatcher_->run_until([&] { return !sounds.is_downloading(); }));
  EXPECT_TRUE(sounds.is_download_complete()) << console_.joined();
  EXPECT_TRUE(sound_files_present(home_ / "effects"));
  // A machine without a sound device may not open the mixer. The files are checked in any case,
  // the loading message only when there is a mixer to load them.
  if (sounds.mixer_open()) EXPECT_TRUE(console_.contains("🔊 Załadowano 9 efektów dźwiękowych"));
}

TEST_F(MediaContractTest, TheWeatherOfATypedOrALocatedCityWithTheWeekAhead) {
  ASSERT_NO_FATAL_FAILURE(start_server(options()));
  WeatherServices services = weather();
  // The city comes from the server's geolocation answer and not from where the test runs, so the
  // name can be fixed.
  const auto city = services.detect_city();
  ASSERT_TRUE(city);
  EXPECT_EQ(*city, "Tarnów");

  const CardWeather card = fetch_card_weather(services, *city);
  EXPECT_EQ(card.source, CardWeather::Source::OpenMeteo) << console_.joined();
  EXPECT_EQ(card.reading["city"], "Tarnów");
  EXPECT_TRUE(card.temperature.ends_with("°")) << card.temperature;

  const DetailWeather detail = fetch_detail_weather(services, "Zielona Góra");
  ASSERT_EQ(detail.source, DetailWeather::Source::OpenMeteo);
  const FullForecastView view = full_forecast_view(detail.document);
  EXPECT_EQ(view.place, "📍 Zielona Góra, Polska");
  ASSERT_EQ(view.days.size(), FORECAST_DAYS);
  EXPECT_TRUE(view.days[0].sun);
  // Figures come with one decimal, as the weather service sends them.
  const std::regex one_decimal("🌡️ -?[0-9]+(\\.[0-9])?°C ~ -?[0-9]+(\\.[0-9])?°C");
  for (const ForecastDayView& day : view.days)
    EXPECT_TRUE(std::regex_match(day.temperatures, one_decimal)) << day.temperatures;
}

// Breaks the forecast in one pass and the geocoding in the other, never both, so each failure
// alone is shown to lead to the fallback for the card as well as the detail view.
TEST_F(MediaContractTest, TheFaultSwitchesLeadToTheTextWeather) {
  for (const bool forecast_down : {true, false}) {
    SCOPED_TRACE(forecast_down ? "forecast down" : "no geocoding result");
    devserver::ServerOptions faulty = options();
    faulty.forecast_down = forecast_down;
    faulty.geocoding_empty = !forecast_down;
    ASSERT_NO_FATAL_FAILURE(start_server(faulty));
    WeatherServices services = weather();
    const CardWeather card = fetch_card_weather(services, "Nowy Sącz");
    EXPECT_EQ(card.source, CardWeather::Source::TextWeather);
    EXPECT_EQ(card.description, "Częściowe zachmurzenie");
    EXPECT_EQ(card.icon, "⛅");
    const DetailWeather detail = fetch_detail_weather(services, "Nowy Sącz");
    ASSERT_EQ(detail.source, DetailWeather::Source::TextWeather);
    EXPECT_EQ(fallback_forecast_view(detail.document, "Nowy Sącz").place, "📍 Nowy Sącz, Polska");
    // Ends this server before the next pass. The assignment in start_server would otherwise build
    // and start from a new server while the old one still lived.
    server_.reset();
  }
}

}  // namespace
}  // namespace zorvex
