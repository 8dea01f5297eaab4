#pragma once

#include "core/task_group.h"
#include "media/weather_city_setting.h"
#include "media/weather_forecast.h"
#include "media/weather_services.h"
#include "ui/kit/view_guard.h"

#include <nlohmann/json.hpp>

#include <QDialog>

#include <memory>
#include <string>

namespace zorvex {

namespace ui {
class ScrollColumn;
class ThemedButton;
}  // namespace ui

// "Szczegółowa prognoza pogody": the week ahead for a city, from Open-Meteo or the text weather.
// Opens on the card's reading when it has one, else fetches. Every sixth fetch since it opened
// (or since the city changed) ends with the too-many-refreshes notice. Modal; deleted on close.
class WeatherDetailWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* TITLE = "Szczegółowa prognoza pogody";
  static constexpr int WIDTH = 550;
  static constexpr int HEIGHT = 700;
  static constexpr int MIN_WIDTH = 450;
  static constexpr int MIN_HEIGHT = 600;
  static constexpr int NOTICE_DELAY_MS = 100;

  struct Options {
    WeatherServices::Options services;
    WeatherCitySetting city_setting;
  };

  WeatherDetailWindow(QWidget* parent, std::string city, nlohmann::ordered_json cached_data,
                      Options options);
  ~WeatherDetailWindow() override;

  void safe_fetch_weather();
  void change_city();

  bool is_loading() const { return is_loading_; }
  const std::string& city() const { return city_; }
  // Every label's text in the body, top to bottom.
  QStringList body_texts() const;

 private:
  void show_cached();
  void show_full(const nlohmann::ordered_json& document);
  void show_fallback(const nlohmann::ordered_json& document);
  void show_error();
  void show_notice();
  QWidget* add_card(int radius = 16);

  Options options_;
  std::shared_ptr<WeatherServices> services_;
  std::string city_;
  nlohmann::ordered_json cached_;
  nlohmann::ordered_json weather_data_;
  bool is_loading_ = false;
  RefreshLimit limit_;
  std::uint64_t generation_ = 0;
  ui::ThemedButton* refresh_ = nullptr;
  ui::ScrollColumn* body_ = nullptr;
  ui::ViewGuard guard_;
  TaskGroup workers_;
};

}  // namespace zorvex
