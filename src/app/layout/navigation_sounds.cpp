/*
 * Gives the buttons present at the time of the call their sounds by two routes: one shared event
 * filter sees the pointer enter, and each button's clicked signal plays the click.
 */
#include "app/layout/navigation_sounds.h"

#include "app/layout/navigation_column.h"
#include "ui/kit/themed_button.h"

#include <QEvent>

namespace zorvex {
namespace {

class HoverSound : public QObject {
 public:
  HoverSound(QObject* parent, std::function<void(std::string_view)> play)
      : QObject(parent), play_(std::move(play)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Enter) play_("hover");
    // The base filter returns false, so the button still receives the event and can draw its own
    // hover state.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(std::string_view)> play_;
};

}  // namespace

void attach_navigation_sounds(NavigationColumn& column, std::function<void(std::string_view action)> play) {
  auto* hover = new HoverSound(&column, play);
  for (const auto& [view, button] : column.buttons()) {
    button->installEventFilter(hover);
    QObject::connect(button, &QPushButton::clicked, &column, [play] { play("click"); });
  }
}

}  // namespace zorvex
