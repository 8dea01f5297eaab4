/*
 * Runs the weather card, its location question and its detail window against a local server with
 * prepared answers. Results posted to the interface wait in a manual dispatcher until a test runs
 * them, so the test decides when an answer lands. The saved city and the typed text are plain
 * fixture fields, set before the widget asks for them. Tests then compare the shown texts with the
 * paths the server was asked for.
 */
#include "media/location_question.h"
#include "media/weather_detail_window.h"
#include "media/weather_widget.h"
#include "support/console_capture.h"
#include "support/manual_dispatcher.h"
#include "support/test_pictures.h"
#include "support/text_fit_check.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/emoji_font.h"
#include "ui/kit/themed_label.h"
#include "ui/run_posts.h"
#include "weather_server.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using testing::run_posts_until;
using testing::WeatherServer;

class WeatherWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::set_dispatcher(dispatcher_);
    // Dialogs are answered at once, without a window: an empty typed_ counts as cancelled, other
    // text as accepted.
    previous_runner_ = ui::set_dialog_runner([this](const ui::DialogRequest& request) {
      prompts_.push_back(request.title);
      ui::DialogAnswer answer;
      answer.accepted = !typed_.isEmpty();
      answer.text = typed_;
      return answer;
    });
    window_.resize(400, 600);
  }
  void TearDown() override {
    ui::set_dialog_runner(previous_runner_);
    // Open windows go before the dispatcher is unset below. The loop walks a copy of Qt's list, so
    // a deletion does not change what it iterates.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != &window_ && (qobject_cast<LocationQuestion*>(top) || qobject_cast<WeatherDetailWindow*>(top)))
        delete top;
    ui::set_dispatcher(nullptr);
  }

  // The two functions stand in for the settings: the card reads saved_ through the first and
  // writes a chosen city through the second.
  WeatherWidget* card() {
    return new WeatherWidget(&window_, {server_.options(),
                                        {[this] { return saved_; }, [this](const std::string& city) { saved_ = city; }}});
  }
  template <typename Condition>
  bool wait(Condition condition) {
    return run_posts_until(*dispatcher_, condition);
  }
  // Hidden windows are passed over, so null means that no window of this type is on screen.
  template <typename Window>
  static Window* open_window() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<Window*>(top); found && found->isVisible()) return found;
    return nullptr;
  }
  // The text must match exactly, emoji included. Null comes back when nothing matches, and the
  // tests use the result unchecked.
  static QPushButton* button(QWidget* window, const QString& text) {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  int requests_to(const std::string& path) const {
    int count = 0;
    // Searching backwards from position 0 can match only at the start, so this counts targets that
    // begin with the path, whatever follows it.
    for (const std::string& target : server_.targets()) count += target.rfind(path, 0) == 0;
    return count;
  }

  std::shared_ptr<testing::ManualDispatcher> dispatcher_ = std::make_shared<testing::ManualDispatcher>();
  ui::DialogRunner previous_runner_;
  WeatherServer server_;
  // Declared after server_ and therefore destroyed before it, so widgets still under this window
  // go while the server exists.
  QWidget window_;
  std::string saved_;
  QString typed_;
  std::vector<QString> prompts_;
};

TEST_F(WeatherWidgetTest, ASavedCityShowsItsFirstTwentyCharactersAndItsWeather) {
  saved_ = "Bardzo Długa Nazwa Miasta";  // 25 characters
  WeatherWidget* weather = card();
  // The cut counts characters, not bytes: "ł" takes two bytes in UTF-8, yet the twentieth
  // character kept is the "M".
  EXPECT_EQ(weather->city_text(), "Bardzo Długa Nazwa M");
  ASSERT_TRUE(wait([&] { return weather->temperature_text() == "24°"; }));
  EXPECT_EQ(weather->description_text(), "Zachmurzenie");
  EXPECT_EQ(weather->icon_text(), "☁️");
  EXPECT_EQ(weather->wind_text(), "🌬️ 11 km/h");
  // The data names the place the server answered with, while the label keeps the saved name.
  EXPECT_EQ(weather->weather_data()["city"], "Berlin");
  // Each reading has the font its own text asks for, not the one of the text it replaced: the
  // cloud in colour, the wind's figures in the text face.
  for (const ui::ThemedLabel* label : weather->findChildren<ui::ThemedLabel*>())
    EXPECT_EQ(label->font().families(), ui::font_for_text(label->font(), label->text()).families())
        << label->text().toStdString();
  weather->resize(280, weather->sizeHint().height());
  weather->grab().save(testing::picture_file("weather_card.png"));
  EXPECT_TRUE(wait([&] { return weather->status_text().startsWith("Ostatnia aktualizacja: "); }));
  // The cycle's first refresh found the start-up's one under way.
  EXPECT_EQ(requests_to("/geocoding/"), 1);
  EXPECT_EQ(open_window<LocationQuestion>(), nullptr);
}

TEST_F(WeatherWidgetTest, WithoutACityTheAddressIsLookedUpOnlyAfterTheUserAllows) {
  server_.geolocation.body = R"({"city": "Skarżysko-Kamienna"})";
  WeatherWidget* weather = card();
  ASSERT_TRUE(QTest::qWaitFor([] { return open_window<LocationQuestion>() != nullptr; }, 5000));
  EXPECT_EQ(testing::clipped_texts(*open_window<LocationQuestion>()), QStringList());
  open_window<LocationQuestion>()->grab().save(testing::picture_file("location_question.png"));
  dispatcher_->run_due();
  // Nothing may be requested while the question is still open, even after the queued work has run.
  EXPECT_TRUE(server_.targets().empty());

  button(open_window<LocationQuestion>(), "✅ Pozwól")->click();
  ASSERT_TRUE(wait([&] { return weather->temperature_text() == "24°"; }));
  // A looked-up name is cut at 15 characters, not 20: this one has 18 and would fit the other
  // limit. The saved name stays whole.
  EXPECT_EQ(weather->city_text(), "Skarżysko-Kamie");
  EXPECT_EQ(saved_, "Skarżysko-Kamienna");
  EXPECT_EQ(weather->current_city(), "Skarżysko-Kamienna");
  EXPECT_EQ(requests_to("/geo-first/"), 1);
}

TEST_F(WeatherWidgetTest, RefusingTheQuestionFetchesNothingAndTypingACityFetchesIt) {
  // Refusing has to come first: it leaves saved_ and the server's list empty, which its own checks
  // need and which makes the second card ask again.
  for (const QString answer : {"❌ Nie pozwalaj", "✏️ Wpisz ręcznie"}) {
    SCOPED_TRACE(answer.toStdString());
    // The spaces around the name must be gone by the time it is saved.
    typed_ = answer.startsWith("✏️") ? "  Kraków " : "";
    WeatherWidget* weather = card();
    ASSERT_TRUE(QTest::qWaitFor([] { return open_window<LocationQuestion>() != nullptr; }, 5000));
    button(open_window<LocationQuestion>(), answer)->click();
    if (typed_.isEmpty()) {
      dispatcher_->run_due();
      EXPECT_EQ(weather->city_text(), "Kliknij aby ustawić miasto");
      EXPECT_EQ(weather->description_text(), "Brak danych");
      EXPECT_EQ(weather->temperature_text(), "--°");
      EXPECT_TRUE(server_.targets().empty());
      EXPECT_TRUE(saved_.empty());
    } else {
      ASSERT_TRUE(wait([&] { return weather->temperature_text() == "24°"; }));
      EXPECT_EQ(saved_, "Kraków");
      EXPECT_EQ(weather->city_text(), "Kraków");
    }
    delete weather;
  }
}

TEST_F(WeatherWidgetTest, ASlowAnswerForTheOldCityNeverShowsUnderTheNewName) {
  server_.echo_places = true;
  // The answer for this city is kept back until release(). Its name has 5 bytes, so showing it by
  // mistake would give 5° rather than 14°.
  server_.hold("Wolne");
  saved_ = "Wolne";
  WeatherWidget* weather = card();
  // The old request must have reached the server before the city changes, or no late answer would
  // exist to be dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests_to("/geocoding/") == 1; }, 5000));

  typed_ = "Szybkie Miasto";  // 14 bytes: 14°
  weather->change_city();
  ASSERT_TRUE(wait([&] { return weather->temperature_text() == "14°"; }));
  server_.release();
  // The old fetch's answer arrives last, and is dropped.
  ASSERT_TRUE(dispatcher_->wait_for_pending(1));
  dispatcher_->run_due();
  // One forecast for each city: the old fetch ran to its end, and only its result was ignored.
  EXPECT_EQ(requests_to("/forecast/"), 2);
  EXPECT_EQ(weather->temperature_text(), "14°");
  EXPECT_EQ(weather->city_text(), "Szybkie Miasto");
  EXPECT_EQ(weather->weather_data()["city"], "Szybkie Miasto");
}

TEST_F(WeatherWidgetTest, TheDetailWindowShowsTheWeekThenTheNoticeAfterTheSixthFetch) {
  // With an empty object for cached data, the window starts the first fetch by itself.
  auto* details = new WeatherDetailWindow(&window_, "Berlin", nlohmann::ordered_json::object(),
                                          {server_.options(), {}});
  const auto has = [&](const QString& text) { return details->body_texts().contains(text); };
  ASSERT_TRUE(wait([&] { return has("📍 Berlin, Deutschland"); }));
  EXPECT_TRUE(has("☁️ Poniedziałek, 01.07"));
  EXPECT_TRUE(has("🌅 Wschód: 04:45  🌇 Zachód: 21:33"));
  details->grab().save(testing::picture_file("weather_details.png"));
  // Counting starts at 2 because opening the window was fetch 1. The notice is checked before each
  // call, so it must still be absent after five.
  for (int fetch = 2; fetch <= 6; ++fetch) {
    SCOPED_TRACE(fetch);
    ASSERT_TRUE(wait([&] { return !details->is_loading(); }));
    EXPECT_FALSE(has("Zbyt wiele prób odświeżania!"));
    details->safe_fetch_weather();
  }
  ASSERT_TRUE(wait([&] { return has("Zbyt wiele prób odświeżania!"); }));
  EXPECT_FALSE(has("📍 Berlin, Deutschland"));
  // The notice does not block for good: the next call brings the forecast back.
  details->safe_fetch_weather();
  ASSERT_TRUE(wait([&] { return has("📍 Berlin, Deutschland"); }));
}

TEST_F(WeatherWidgetTest, TheDetailWindowFallsBackAndOffersAnotherTry) {
  const nlohmann::ordered_json cached = {{"temp", 12.9}, {"desc", "Lekki deszcz"}, {"city", "Tarnów"}};
  auto* details = new WeatherDetailWindow(&window_, "Tarnów", cached, {server_.options(), {}});
  const auto has = [&](const QString& text) { return details->body_texts().contains(text); };
  // 12.9 is cut to 12, not rounded to 13.
  EXPECT_TRUE(has("12°C"));
  EXPECT_TRUE(has("🌧️"));
  EXPECT_TRUE(has("💡 Kliknij 'Odśwież' aby pobrać pełną prognozę"));
  // Cached data is shown without asking the server, unlike the empty object in the test above.
  EXPECT_TRUE(server_.targets().empty());

  // With the forecast failing, the window turns to the text weather source, whose answer names
  // another place.
  server_.forecast.status = 503;
  details->safe_fetch_weather();
  ASSERT_TRUE(wait([&] { return has("📍 Heideck, Germany"); }));
  EXPECT_TRUE(has("Odczuwalna: 8°C"));
  EXPECT_TRUE(has("1018 hPa"));

  server_.text_weather.status = 503;
  details->safe_fetch_weather();
  ASSERT_TRUE(wait([&] { return has("Nie można pobrać danych pogodowych"); }));
  // Only the forecast recovers. The text source still fails, so the retry must have begun with the
  // forecast again.
  server_.forecast.status = 200;
  button(details, "Spróbuj ponownie")->click();
  ASSERT_TRUE(wait([&] { return has("📍 Berlin, Deutschland"); }));
}

}  // namespace
}  // namespace zorvex
