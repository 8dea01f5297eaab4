#pragma once

#include <QWidget>

namespace zorvex::ui {

// What a card shelf's cards stand on. Screen readers see only the children it shows: the cards
// kept aside for re-binding are hidden there, still holding the games they showed before, and a
// reader walking the tree must not read those out as cards of the grid.
class CardHost : public QWidget {
  Q_OBJECT

 public:
  explicit CardHost(QWidget* parent);
};

}  // namespace zorvex::ui
