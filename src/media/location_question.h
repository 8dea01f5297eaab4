#pragma once

#include <QDialog>

#include <functional>

namespace zorvex {

// "Dostęp do lokalizacji": may the card look the city up by the computer's address? Modal over
// the main window; the answer arrives through `on_answer` once a button is pressed (closing the
// window without one answers nothing).
class LocationQuestion : public QDialog {
  Q_OBJECT

 public:
  enum class Answer { Allow, Refuse, TypeCity };
  static constexpr const char* TITLE = "Dostęp do lokalizacji";
  static constexpr int WIDTH = 480;
  static constexpr int HEIGHT = 380;
  static constexpr int CONTENT_WIDTH = 420;

  LocationQuestion(QWidget* parent, std::function<void(Answer)> on_answer);
};

}  // namespace zorvex
