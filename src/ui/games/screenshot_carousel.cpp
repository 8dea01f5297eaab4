/*
 * Shows one picture at a time out of a fixed number, keeping the current index and the pixmaps by
 * index. The count is set at construction and decides whether navigation exists, while the
 * pictures come later in one call and may have gaps. Every change of picture goes through
 * show_index, which wraps the index and updates the picture and the counter together.
 */
#include "ui/games/screenshot_carousel.h"

#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex::ui {
namespace {

constexpr int NAV_BUTTON_SIZE = 30;
constexpr int PLACEHOLDER_FONT_SIZE = 48;
constexpr int MESSAGE_FONT_SIZE = 14;
const QString PLACEHOLDER = "🖼️";
const QString LOAD_ERROR = "❌ Błąd ładowania";

ThemedButton* nav_button(QWidget* parent, const QString& text) {
  return new ThemedButton(parent, text,
                          {.fill = "transparent",
                           .hover = std::string(COLORS["card"]),
                           .width = NAV_BUTTON_SIZE,
                           .height = NAV_BUTTON_SIZE});
}

}  // namespace

ScreenshotCarousel::ScreenshotCarousel(QWidget* parent, std::size_t count)
    : QWidget(parent), count_(count) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  // With one picture or none there is nothing to step through, so counter_ stays null and
  // show_index has to test it.
  if (count_ > 1) {
    auto* navigation = new QHBoxLayout;
    auto* previous = nav_button(this, "◀");
    counter_ = new ThemedLabel(this, QString("1 / %1").arg(count_),
                               {.font_size = 11, .text_color = std::string(COLORS["text_muted"])});
    auto* next = nav_button(this, "▶");
    connect(previous, &QPushButton::clicked, this, &ScreenshotCarousel::show_previous);
    connect(next, &QPushButton::clicked, this, &ScreenshotCarousel::show_next);
    navigation->addStretch(1);
    navigation->addWidget(previous);
    navigation->addWidget(counter_);
    navigation->addWidget(next);
    navigation->addStretch(1);
    column->addLayout(navigation);
  }

  picture_ = new ThemedLabel(this, PLACEHOLDER,
                             {.font_size = PLACEHOLDER_FONT_SIZE,
                              .fill = std::string(COLORS["card"]),
                              .corner_radius = 8,
                              .width = ScreenshotLoader::PICTURE_WIDTH,
                              .height = ScreenshotLoader::PICTURE_HEIGHT});
  picture_->setAlignment(Qt::AlignCenter);
  column->addWidget(picture_, 0, Qt::AlignHCenter);
}

void ScreenshotCarousel::set_pictures(const LoadedScreenshots& loaded) {
  pixmaps_.clear();
  // Pixmaps belong to the UI thread, so the conversion from QImage happens here and not in the
  // loader. Indexes that failed to load are simply absent from the map.
  for (const auto& [index, picture] : loaded.pictures)
    pixmaps_.emplace(index, QPixmap::fromImage(picture));
  show_index(0);
}

void ScreenshotCarousel::show_index(std::size_t index) {
  // Guards the modulo below against division by zero.
  if (count_ == 0) return;
  // Wraps past the end: with 5 pictures, index 5 becomes 0.
  current_ = index % count_;
  if (const auto found = pixmaps_.find(current_); found != pixmaps_.end()) {
    // The text goes first: setText on a QLabel clears its pixmap, so the other order would blank
    // the picture.
    picture_->setText({});
    picture_->setPixmap(found->second);
  } else {
    picture_->setPixmap({});
    // The placeholder's font is far too large for a sentence, so the size is reduced before the
    // message is set.
    picture_->setFont(sized_font(picture_->font(), MESSAGE_FONT_SIZE, false));
    picture_->setText(LOAD_ERROR);
  }
  if (counter_ != nullptr) counter_->setText(QString("%1 / %2").arg(current_ + 1).arg(count_));
}

void ScreenshotCarousel::show_next() { show_index(current_ + 1); }

// Adding count_ before subtracting keeps the unsigned index from dropping below zero: with 5
// pictures, going back from 0 gives 0 + 5 - 1 = 4.
void ScreenshotCarousel::show_previous() { show_index(current_ + count_ - 1); }

}  // namespace zorvex::ui
