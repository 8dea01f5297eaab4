/*
 * Shows a city's weather in a modal dialog, starting from a cached reading or from a fetch.
 * safe_fetch_weather() runs the request on a worker and posts the answer back, where one of the
 * show_ methods clears the body and rebuilds it from cards. A generation number, raised by each
 * fetch and each change of city, decides whether an answer is still wanted. is_loading_ keeps a
 * second fetch from starting beside the first, and limit_ decides when the forecast gives way to a
 * warning.
 */
#include "media/weather_detail_window.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "core/text.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr const char* CITY_PROMPT =
    "🌍 Wpisz nazwę miasta (np. Tarnów, Warszawa, Kraków)\n\n"
    "Pogoda zostanie pobrana dla wybranego miasta.";

using ui::color;

// The parent must already have a layout, because the label is appended to it; cards from
// add_card() do. The parent also owns the label.
ui::ThemedLabel* label(QWidget* parent, std::string_view text, ui::LabelStyle style = {}) {
  auto* l = new ui::ThemedLabel(parent, ui::qt_text(text), std::move(style));
  parent->layout()->addWidget(l);
  return l;
}

// An emoji beside a large temperature.
void big_reading(QWidget* card, std::string_view icon, int icon_size, std::string_view temperature,
                 int temperature_size) {
  auto* row = new QWidget(card);
  auto* line = new QHBoxLayout(row);
  // Equal stretches on both sides keep the icon and temperature centred in the card.
  line->addStretch();
  line->addWidget(new ui::ThemedLabel(row, ui::qt_text(icon), {.font_size = icon_size}));
  line->addWidget(new ui::ThemedLabel(row, ui::qt_text(temperature), {.font_size = temperature_size, .bold = true}));
  line->addStretch();
  card->layout()->addWidget(row);
}

// "📊 Szczegóły": label → value pairs, `columns` pairs a row.
void details_grid(QWidget* card, const std::vector<std::pair<std::string, std::string>>& pairs, int columns) {
  label(card, "📊 Szczegóły", {.font_size = 16, .bold = true});
  auto* grid_host = new QWidget(card);
  auto* grid = new QGridLayout(grid_host);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // A pair takes two grid rows, its label above its value, so the division must come before the
    // doubling. With 2 columns, pair 3 gives 3 / 2 * 2 = 2 and 3 % 2 = 1: label at row 2, value at
    // row 3, both in column 1. `columns` must not be 0.
    const int row = static_cast<int>(i) / columns * 2;
    const int col = static_cast<int>(i) % columns;
    grid->addWidget(new ui::ThemedLabel(grid_host, ui::qt_text(pairs[i].first),
                                        {.font_size = 12, .bold = true, .text_color = color("text_secondary")}),
                    row, col);
    grid->addWidget(new ui::ThemedLabel(grid_host, ui::qt_text(pairs[i].second), {.font_size = 13}), row + 1, col);
  }
  card->layout()->addWidget(grid_host);
}

}  // namespace

// services_ is built from options_, not from the parameter, which has been moved from by then.
// This relies on options_ being declared before services_ in the class.
WeatherDetailWindow::WeatherDetailWindow(QWidget* parent, std::string city,
                                         nlohmann::ordered_json cached_data, Options options)
    : QDialog(parent),
      options_(std::move(options)),
      services_(std::make_shared<WeatherServices>(options_.services)),
      city_(std::move(city)),
      cached_(std::move(cached_data)) {
  // Closing deletes the window, so it has to be created with new and not used by the caller
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(TITLE);
  setModal(true);
  resize(WIDTH, HEIGHT);
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  setStyleSheet(QString("QDialog { background: %1; }").arg(ui::qt_text(ui::COLORS["bg"])));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new ui::ThemedFrame(this, {.fill = color("accent")});
  header->setFixedHeight(70);
  auto* bar = new QHBoxLayout(header);
  // At least the sizes asked for, wider when the text needs it.
  ui::ButtonStyle header_button{.fill = "transparent", .text_color = "black",
                                .hover = color("accent2"), .min_width = 80, .height = 32};
  refresh_ = new ui::ThemedButton(header, "🔄 Odśwież", header_button);
  connect(refresh_, &QPushButton::clicked, this, [this] { safe_fetch_weather(); });
  bar->addWidget(refresh_);
  bar->addStretch();
  // 22 points would not fit between the two buttons at the window's width.
  bar->addWidget(new ui::ThemedLabel(header, "🌤️ Prognoza pogody",
                                     {.font_size = 18, .bold = true, .text_color = "black"}));
  bar->addStretch();
  header_button.min_width = 110;
  auto* change = new ui::ThemedButton(header, "📍 Zmień miasto", header_button);
  connect(change, &QPushButton::clicked, this, [this] { change_city(); });
  bar->addWidget(change);
  column->addWidget(header);

  body_ = new ui::ScrollColumn(this);
  body_->column()->setContentsMargins(20, 20, 20, 20);
  body_->column()->setSpacing(12);
  // Stands in until the first answer; the show_ methods clear it away.
  body_->column()->addWidget(new ui::ThemedLabel(body_->content(), "Ładowanie danych pogodowych...", {.font_size = 14}));
  column->addWidget(body_);

  // Centres the default size on the primary screen: at 1920 x 1080 the centre is (959, 539), which
  // puts the corner at (684, 189). Without a screen the position is left to the system.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(WIDTH / 2, HEIGHT / 2));

  // Opening on a cached reading starts no fetch, so it does not count towards the refresh limit.
  if (has_cached_temperature(cached_))
    show_cached();
  else
    safe_fetch_weather();
}

// The services are told to stop before the members, workers_ among them, are destroyed. A worker
// holds its own shared pointer, so the services object stays alive for as long as a request uses
// it.
WeatherDetailWindow::~WeatherDetailWindow() { services_->stop(); }

// Does nothing while a fetch is running, so repeated clicks neither pile up requests nor count
// towards the limit.
void WeatherDetailWindow::safe_fetch_weather() {
  if (is_loading_) return;
  is_loading_ = true;
  limit_.count_fetch();
  refresh_->setText("⏳");
  refresh_->setEnabled(false);
  const std::uint64_t generation = ++generation_;
  // The worker gets its own copies of the city and the services pointer, because city_ may change
  // during the request. The window's members are touched only in the posted part, which goes
  // through the guard.
  workers_.spawn([this, services = services_, city = city_, generation, guard = guard_.guard()] {
    DetailWeather detail = fetch_detail_weather(*services, city);
    ui::post(guard, [this, detail = std::move(detail), generation] {
      // An outdated answer leaves before touching the button or is_loading_, which now belong to
      // the newer fetch. For example, fetch 1 is running when the city changes: the change makes
      // the generation 2, the new fetch makes it 3, and the answer carrying 1 is dropped.
      if (generation != generation_) return;
      switch (detail.source) {
        case DetailWeather::Source::OpenMeteo:
          show_full(detail.document);
          break;
        case DetailWeather::Source::TextWeather:
          show_fallback(detail.document);
          break;
        case DetailWeather::Source::Failed:
          show_error();
          break;
      }
      refresh_->setText("🔄 Odśwież");
      refresh_->setEnabled(true);
      is_loading_ = false;
      // The result is shown first and replaced by the notice after the delay. With the window as
      // its context, the timer does not fire once the window is gone.
      if (limit_.notice_due()) QTimer::singleShot(NOTICE_DELAY_MS, this, [this] { show_notice(); });
    });
  });
}

// A cancelled dialog or a blank name changes nothing. Otherwise the new city takes effect even
// when saving it fails, and the refresh count starts afresh.
void WeatherDetailWindow::change_city() {
  const auto answer = ui::ask_text(this, "Zmiana lokalizacji", CITY_PROMPT);
  if (!answer) return;
  const std::string city(trim(answer->toStdString()));
  if (city.empty()) return;
  city_ = city;
  try {
    // The save function may be left unset; calling an empty std::function would throw and print a
    // false save error.
    if (options_.city_setting.save) options_.city_setting.save(city);
  } catch (const std::exception& e) {
    console::print("Błąd zapisu miasta: {}", e.what());
  }
  limit_.reset();
  // A fetch still under way is for the old city: its answer is dropped.
  ++generation_;
  // Cleared by hand because the dropped answer will not do it; otherwise the call below would
  // return at once and the new city would not be fetched.
  is_loading_ = false;
  safe_fetch_weather();
}

// Appends to the end of the body, so cards appear in the order of the calls, and a caller that
// wants a fresh page clears the body first. The layout set here is what label(), big_reading() and
// details_grid() add to.
QWidget* WeatherDetailWindow::add_card(int radius) {
  auto* card = new ui::ThemedFrame(body_->content(), {.fill = color("card"), .corner_radius = radius});
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(20, 15, 20, 15);
  inner->setSpacing(6);
  body_->column()->addWidget(card);
  return card;
}

// The cached reading may lack humidity or wind, and those lines are then left out. The hint below
// the card points to the refresh button for the full forecast.
void WeatherDetailWindow::show_cached() {
  body_->clear();
  const CachedWeatherView view = cached_weather_view(cached_, city_);
  QWidget* card = add_card();
  label(card, view.place, {.font_size = 18, .bold = true});
  big_reading(card, view.icon, 55, view.temperature, 55);
  label(card, view.description, {.font_size = 14});
  if (view.humidity) label(card, *view.humidity, {.font_size = 12});
  if (view.wind) label(card, *view.wind, {.font_size = 12});
  body_->column()->addWidget(new ui::ThemedLabel(body_->content(), "💡 Kliknij 'Odśwież' aby pobrać pełną prognozę",
                                                 {.font_size = 12, .text_color = color("text_muted")}));
  body_->column()->addStretch();
}

void WeatherDetailWindow::show_full(const nlohmann::ordered_json& document) {
  body_->clear();
  weather_data_ = document;
  const FullForecastView view = full_forecast_view(document);
  QWidget* card = add_card();
  label(card, view.place, {.font_size = 20, .bold = true});
  big_reading(card, view.icon, 60, view.temperature, 60);
  label(card, view.description, {.font_size = 16, .bold = true});
  details_grid(add_card(), {{"💧 Wilgotność", view.humidity}, {"🌬️ Wiatr", view.wind}}, 2);
  // Without days the whole card is left out, so no heading stands over an empty list.
  if (!view.days.empty()) {
    QWidget* days = add_card();
    label(days, "📅 Prognoza na najbliższe dni", {.font_size = 16, .bold = true});
    for (const ForecastDayView& day : view.days) {
      auto* block = new ui::ThemedFrame(days, {.fill = color("bg_secondary"), .corner_radius = 8});
      auto* lines = new QVBoxLayout(block);
      lines->setContentsMargins(12, 8, 12, 8);
      label(block, day.title, {.font_size = 13, .bold = true});
      label(block, day.temperatures, {.font_size = 12});
      if (day.sun) label(block, *day.sun, {.font_size = 11, .text_color = color("text_muted")});
      days->layout()->addWidget(block);
    }
  }
  body_->column()->addStretch();
}

void WeatherDetailWindow::show_fallback(const nlohmann::ordered_json& document) {
  body_->clear();
  weather_data_ = document;
  // city_ is still the city that was fetched, since a change in the meantime would have raised the
  // generation and dropped this document.
  const FallbackForecastView view = fallback_forecast_view(document, city_);
  QWidget* card = add_card();
  label(card, view.place, {.font_size = 20, .bold = true});
  big_reading(card, view.icon, 60, view.temperature, 60);
  if (view.feels_like) label(card, *view.feels_like, {.font_size = 13, .text_color = color("text_secondary")});
  label(card, view.description, {.font_size = 16, .bold = true});
  label(card, view.today, {.font_size = 13});
  details_grid(add_card(),
               {{"💧 Wilgotność", view.humidity}, {"🌬️ Wiatr", view.wind},
                {"📊 Ciśnienie", view.pressure}, {"☀️ Indeks UV", view.uv_index}},
               2);
  QWidget* sun = add_card();
  label(sun, "🌅 Wschód i zachód słońca", {.font_size = 16, .bold = true});
  label(sun, view.sunrise, {.font_size = 13});
  label(sun, view.sunset, {.font_size = 13});
  body_->column()->addStretch();
}

void WeatherDetailWindow::show_error() {
  body_->clear();
  QWidget* card = add_card();
  label(card, "❌", {.font_size = 50});
  label(card, "Nie można pobrać danych pogodowych", {.font_size = 16, .bold = true});
  label(card, "Sprawdź połączenie internetowe\nlub spróbuj wpisać nazwę miasta ręcznie",
        {.font_size = 12, .text_color = color("text_muted")});
  auto* again = new ui::ThemedButton(card, "Spróbuj ponownie", {.text_color = "black", .height = 35});
  // The button sits in the body that the next answer clears, so it stays visible during the retry;
  // clicking it again meanwhile has no effect, because is_loading_ is set.
  connect(again, &QPushButton::clicked, this, [this] { safe_fetch_weather(); });
  card->layout()->addWidget(again);
  body_->column()->addStretch();
}

// Replaces the body and leaves the header alone, so the city can still be changed from here, which
// also resets the limit.
void WeatherDetailWindow::show_notice() {
  body_->clear();
  QWidget* card = add_card();
  label(card, "⚠️", {.font_size = 50});
  label(card, "Zbyt wiele prób odświeżania!", {.font_size = 16, .bold = true, .text_color = color("danger")});
  label(card, "Informacje o pogodzie zostały usunięte.\nZmień miasto lub uruchom ponownie okno.",
        {.font_size = 12, .text_color = color("text_muted")});
  body_->column()->addStretch();
}

QStringList WeatherDetailWindow::body_texts() const {
  QStringList texts;
  // The search goes through nested cards as well. Visibility is judged relative to the body's
  // content, so labels count even when the window itself is not on screen, while hidden ones are
  // left out.
  for (const auto* l : body_->content()->findChildren<ui::ThemedLabel*>())
    if (l->isVisibleTo(body_->content())) texts << l->text();
  return texts;
}

}  // namespace zorvex
