#pragma once

#include "ui/games/screenshot_loader.h"

#include <QPixmap>
#include <QWidget>

#include <cstddef>
#include <map>

class QLabel;

namespace zorvex::ui {

class ThemedLabel;

// A game's screenshots one at a time in a fixed picture area, with "◀" and "▶" that wrap
// around and a counter when there is more than one. Until the pictures arrive it shows a
// placeholder; a picture that is not there shows "❌ Błąd ładowania".
class ScreenshotCarousel : public QWidget {
  Q_OBJECT

 public:
  ScreenshotCarousel(QWidget* parent, std::size_t count);

  // Takes the loaded pictures and shows the first.
  void set_pictures(const LoadedScreenshots& loaded);
  void show_index(std::size_t index);
  void show_next();
  void show_previous();

  std::size_t current() const { return current_; }
  std::size_t count() const { return count_; }
  QLabel* picture_area() const { return picture_; }
  ThemedLabel* counter() const { return counter_; }  // null with a single screenshot

 private:
  std::size_t count_;
  std::size_t current_ = 0;
  std::map<std::size_t, QPixmap> pixmaps_;
  QLabel* picture_ = nullptr;
  ThemedLabel* counter_ = nullptr;
};

}  // namespace zorvex::ui
