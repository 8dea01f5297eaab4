/*
 * The weather card: it loads the saved city, refreshes on a timer or a click, and opens the detail
 * window, the city prompt or the location question. Network work runs on workers that hold their
 * own share of the services and hand results back through ui::post with a guard, so labels are not
 * touched from a worker. `is_refreshing_` keeps refreshes from overlapping, while `generation_`
 * numbers the requests so that an answer overtaken by a newer request is dropped.
 */
#include "media/weather_widget.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "core/text.h"
#include "media/location_question.h"
#include "media/weather_detail_window.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr const char* CITY_PROMPT =
    "🌍 Wpisz nazwę miasta\n(np. Tarnów, Warszawa, Kraków, London)\n\n"
    "Pogoda zostanie pobrana dla wybranego miasta.";
constexpr const char* NO_CITY = "Kliknij aby ustawić miasto";


using ui::color;

}  // namespace

// services_ is built from options_.services, so options_ must be declared before it in the class.
// build() has to run first in the body, because the calls after it write to the labels it creates.
WeatherWidget::WeatherWidget(QWidget* parent, Options options)
    : ui::ThemedFrame(parent, {.fill = color("card"), .corner_radius = 15, .border_width = 1,
                               .border_color = color("accent")}),
      options_(std::move(options)),
      services_(std::make_shared<WeatherServices>(options_.services)) {
  build();
  std::string saved;
  try {
    if (options_.city_setting.load) saved = options_.city_setting.load();
  } catch (const std::exception& e) {
    console::print("Błąd ładowania miasta: {}", e.what());
  }
  if (!saved.empty()) {
    current_city_ = saved;
    set_city(saved, CITY_LENGTH);
    safe_update_weather();
  } else if (!permission_shown_) {
    // Set before the update below, which would otherwise replace the loading text with the "no
    // city" texts while the question is still to come.
    permission_shown_ = true;
    // With `this` as context, Qt drops the timer if the widget is destroyed before it fires.
    QTimer::singleShot(QUESTION_DELAY_MS, this, [this] { ask_location(); });
  }
  // Without a saved city this is the first update. With one, it returns at once while the update
  // started above still has `is_refreshing_` set.
  safe_update_weather();
  connect(&cycle_, &QTimer::timeout, this, [this] { safe_update_weather(); });
  cycle_.start(options_.refresh_interval_ms);
  status_clear_.setSingleShot(true);
  connect(&status_clear_, &QTimer::timeout, this, [this] { status_->clear(); });
}

// Workers share ownership of the services, so the object can outlive the widget. stop() makes
// their requests give up early instead of running to the timeout.
WeatherWidget::~WeatherWidget() { services_->stop(); }

void WeatherWidget::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(2);

  auto* header = new QHBoxLayout();
  icon_ = new ui::ThemedLabel(this, "🌍", {.font_size = 28});
  header->addWidget(icon_);
  auto* title = new ui::ThemedLabel(this, "POGODA", {.font_size = 12, .bold = true, .text_color = color("text_muted")});
  header->addWidget(title);
  header->addStretch();
  refresh_ = new ui::ThemedButton(this, "🔄", {.fill = "transparent", .text_color = color("text_muted"),
                                               .hover = color("bg_secondary"), .width = 28, .height = 28});
  connect(refresh_, &QPushButton::clicked, this, [this] { safe_update_weather(); });
  header->addWidget(refresh_);
  column->addLayout(header);

  temperature_ = new ui::ThemedLabel(this, "Ładowanie...", {.font_size = 28, .bold = true});
  description_ = new ui::ThemedLabel(this, "", {.font_size = 11, .text_color = color("text_secondary")});
  city_ = new ui::ThemedLabel(this, "", {.font_size = 10, .text_color = color("accent")});
  city_->setCursor(Qt::PointingHandCursor);
  column->addWidget(temperature_);
  column->addWidget(description_);
  column->addWidget(city_);

  auto* readings = new QHBoxLayout();
  humidity_ = new ui::ThemedLabel(this, "💧 --%", {.font_size = 10, .text_color = color("text_muted")});
  wind_ = new ui::ThemedLabel(this, "🌬️ -- km/h", {.font_size = 10, .text_color = color("text_muted")});
  readings->addWidget(humidity_);
  readings->addStretch();
  readings->addWidget(wind_);
  column->addLayout(readings);
  status_ = new ui::ThemedLabel(this, "", {.font_size = 8, .text_color = color("text_muted")});
  column->addWidget(status_);

  // A child label receives its own mouse events, so each one gets this widget as its filter. The
  // refresh button is left out because it has its own click handler.
  for (QWidget* clickable : std::initializer_list<QWidget*>{icon_, title, temperature_, description_,
                                                            city_, humidity_, wind_})
    clickable->installEventFilter(this);
}

bool WeatherWidget::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first: the cast to QMouseEvent is valid only for mouse events. Returning
  // true below keeps the handled release from the label itself.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == city_)
      change_city();
    else
      open_details();
    return true;
  }
  return ui::ThemedFrame::eventFilter(watched, event);
}

void WeatherWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) open_details();
}

// Used by the timer, the refresh button and the city change. A call during a running refresh is
// ignored, not queued. With no city nothing is fetched, and only the button and status texts
// change once the location question has been scheduled.
void WeatherWidget::safe_update_weather() {
  if (is_refreshing_) return;
  is_refreshing_ = true;
  refresh_->setText("⏳");
  refresh_->setEnabled(false);
  status_->setText("Aktualizowanie...");
  if (!current_city_.empty()) {
    fetch_weather(current_city_);
  } else if (!permission_shown_) {
    show_no_city("Kliknij aby ustawić");
  }
  // Without a city the address is looked up only after "✅ Pozwól": nothing is fetched here.
  ui::post(guard_.guard(), [this] { end_refresh(); });
}

void WeatherWidget::end_refresh() {
  is_refreshing_ = false;
  refresh_->setText("🔄");
  refresh_->setEnabled(true);
  status_->setText("Ostatnia aktualizacja: " + QDateTime::currentDateTime().toString("HH:mm"));
  // Starting a running timer restarts it, so a new status text stays for its full time even when
  // the previous one was about to be cleared.
  status_clear_.start(STATUS_CLEAR_MS);
}

// The worker gets copies of the city, the services pointer and the request's number, so a city
// change during the fetch does not affect it.
void WeatherWidget::fetch_weather(const std::string& city) {
  const std::uint64_t generation = ++generation_;
  workers_.spawn([this, services = services_, city, generation, guard = guard_.guard()] {
    CardWeather card = fetch_card_weather(*services, city);
    ui::post(guard, [this, card = std::move(card), generation] {
      // If this request took number 4 and a later one raised `generation_` to 5, the answer is for
      // an outdated request. It returns before clearing `is_refreshing_`, as the flag may by then
      // belong to the newer one.
      if (generation != generation_) return;
      show_weather(card);
      is_refreshing_ = false;
    });
  });
}

// Finds the city by address, then fetches its weather. Taking a new number here also drops the
// answer of any fetch still running.
void WeatherWidget::get_location_and_weather() {
  if (is_refreshing_) return;
  is_refreshing_ = true;
  city_->setText("Wykrywanie...");
  temperature_->setText("...");
  const std::uint64_t generation = ++generation_;
  workers_.spawn([this, services = services_, generation, guard = guard_.guard()] {
    std::optional<std::string> city;
    // An exception must not skip the post below: that is where `is_refreshing_` is cleared and
    // "Wykrywanie..." is replaced. It ends up as "no city" instead.
    try {
      city = services->detect_city();
    } catch (const std::exception& e) {
      console::print("Błąd pobierania lokalizacji: {}", e.what());
    }
    ui::post(guard, [this, city, generation] {
      if (generation != generation_) return;
      if (city) {
        set_city(*city, DETECTED_CITY_LENGTH);
        current_city_ = *city;
        save_city(*city);
        // Called directly because safe_update_weather would return at once while `is_refreshing_`
        // is set. It takes the next number, so the check above must come before it.
        fetch_weather(*city);
      } else {
        city_->setText("Nie wykryto");
        temperature_->setText("--°");
      }
      is_refreshing_ = false;
    });
  });
}

// A cancelled prompt and a blank answer both leave the city, the saved setting and any running
// fetch as they were.
void WeatherWidget::change_city() {
  const auto answer = ui::ask_text(window(), "Zmiana lokalizacji", CITY_PROMPT);
  if (!answer) return;
  const std::string city(trim(answer->toStdString()));
  if (city.empty()) return;
  current_city_ = city;
  save_city(city);
  set_city(city, CITY_LENGTH);
  // What was under way belonged to the old city: its answer is dropped, and this one goes now.
  ++generation_;
  // If the old request still held the flag, the call below would return without fetching.
  is_refreshing_ = false;
  safe_update_weather();
}

// Passes the full city name, not the shortened label, along with the last reading that
// show_weather kept. The city is still empty if none was saved, typed or detected.
void WeatherWidget::open_details() {
  auto* details = new WeatherDetailWindow(window(), current_city_, weather_data_,
                                          {options_.services, options_.city_setting});
  details->show();
}

void WeatherWidget::ask_location() {
  auto* question = new LocationQuestion(window(), [this, guard = guard_.guard()](LocationQuestion::Answer answer) {
    // The question belongs to the window, not to this widget, so an answer can come after the
    // widget is gone. The guard must be checked before any member is used.
    if (guard.expired()) return;
    switch (answer) {
      case LocationQuestion::Answer::Allow:
        get_location_and_weather();
        break;
      case LocationQuestion::Answer::Refuse:
        show_no_city("Brak danych");
        humidity_->set_text("💧 --%");
        wind_->set_text("🌬️ -- km/h");
        break;
      case LocationQuestion::Answer::TypeCity:
        change_city();
        break;
    }
  });
  question->show();
}

// Empty parts mean "keep the one shown": after a failed fetch the card shows the error text but
// retains its icon, humidity and wind. The last good reading stays too, so the detail window can
// still receive it.
void WeatherWidget::show_weather(const CardWeather& card) {
  if (!card.icon.empty()) icon_->set_text(ui::qt_text(card.icon));
  temperature_->setText(ui::qt_text(card.temperature));
  description_->setText(ui::qt_text(card.description));
  if (!card.humidity.empty()) humidity_->set_text(ui::qt_text(card.humidity));
  if (!card.wind.empty()) wind_->set_text(ui::qt_text(card.wind));
  if (!card.reading.empty()) weather_data_ = card.reading;
  current_temp_ = ui::qt_text(card.temperature);
}

// Changes only the labels; `current_city_` and the stored reading are left alone.
void WeatherWidget::show_no_city(const QString& description) {
  city_->setText(NO_CITY);
  temperature_->setText("--°");
  icon_->set_text("🌍");
  description_->setText(description);
}

// Shortens the label only. The full name stays in `current_city_`, which is what the requests use.
void WeatherWidget::set_city(const std::string& city, std::size_t shown_length) {
  city_->setText(ui::qt_text(first_characters(city, shown_length)));
}

// A failed save is printed and goes no further, so the chosen city still works for as long as the
// widget lives.
void WeatherWidget::save_city(const std::string& city) {
  try {
    if (options_.city_setting.save) options_.city_setting.save(city);
  } catch (const std::exception& e) {
    console::print("Błąd zapisywania miasta: {}", e.what());
  }
}

// Reads the label, so it can give a shortened name or a message such as "Nie wykryto" rather than
// `current_city_`.
QString WeatherWidget::city_text() const { return city_->text(); }
QString WeatherWidget::temperature_text() const { return temperature_->text(); }
QString WeatherWidget::description_text() const { return description_->text(); }
QString WeatherWidget::humidity_text() const { return humidity_->text(); }
QString WeatherWidget::wind_text() const { return wind_->text(); }
QString WeatherWidget::icon_text() const { return icon_->text(); }
QString WeatherWidget::status_text() const { return status_->text(); }

}  // namespace zorvex
