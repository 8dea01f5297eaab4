#pragma once

#include "core/task_group.h"
#include "media/weather_city_setting.h"
#include "media/weather_reading.h"
#include "media/weather_services.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/view_guard.h"

#include <nlohmann/json.hpp>

#include <QTimer>

#include <memory>
#include <string>

namespace zorvex {

namespace ui {
class ThemedButton;
class ThemedLabel;
}  // namespace ui

// The weather card of the sidebar: the city's temperature, condition, humidity and wind, renewed
// every 30 minutes. The city is the saved one, the one the computer's address gives after the
// user allowed it in this run, or a typed one. A click on the city asks for another; a click
// anywhere else opens the detail window. Fetches run on workers and carry a number: only the
// latest one's answer is shown.
class WeatherWidget : public ui::ThemedFrame {
  Q_OBJECT

 public:
  static constexpr int REFRESH_INTERVAL_MS = 1800000;
  static constexpr int QUESTION_DELAY_MS = 500;
  static constexpr int STATUS_CLEAR_MS = 5000;
  static constexpr std::size_t CITY_LENGTH = 20;
  static constexpr std::size_t DETECTED_CITY_LENGTH = 15;

  struct Options {
    WeatherServices::Options services;
    WeatherCitySetting city_setting;
    int refresh_interval_ms = REFRESH_INTERVAL_MS;
  };

  WeatherWidget(QWidget* parent, Options options);
  ~WeatherWidget() override;

  void safe_update_weather();
  void get_location_and_weather();
  void change_city();
  void open_details();

  const std::string& current_city() const { return current_city_; }
  const nlohmann::ordered_json& weather_data() const { return weather_data_; }
  bool is_refreshing() const { return is_refreshing_; }
  QString city_text() const;
  QString temperature_text() const;
  QString description_text() const;
  QString humidity_text() const;
  QString wind_text() const;
  QString icon_text() const;
  QString status_text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void build();
  void ask_location();
  void fetch_weather(const std::string& city);
  void show_weather(const CardWeather& card);
  void show_no_city(const QString& description);
  void set_city(const std::string& city, std::size_t shown_length);
  void save_city(const std::string& city);
  void end_refresh();

  Options options_;
  std::shared_ptr<WeatherServices> services_;
  std::string current_city_;
  nlohmann::ordered_json weather_data_ = nlohmann::ordered_json::object();
  QString current_temp_ = "??";
  bool permission_shown_ = false;
  bool is_refreshing_ = false;
  // Numbers the fetches and detections; an answer of an older one is dropped.
  std::uint64_t generation_ = 0;

  ui::ThemedLabel* icon_ = nullptr;
  ui::ThemedButton* refresh_ = nullptr;
  ui::ThemedLabel* temperature_ = nullptr;
  ui::ThemedLabel* description_ = nullptr;
  ui::ThemedLabel* city_ = nullptr;
  ui::ThemedLabel* humidity_ = nullptr;
  ui::ThemedLabel* wind_ = nullptr;
  ui::ThemedLabel* status_ = nullptr;
  QTimer cycle_;
  QTimer status_clear_;
  ui::ViewGuard guard_;
  TaskGroup workers_;
};

}  // namespace zorvex
