#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;

namespace zorvex::ui {

// Gives a game window its title, size, modality and the `bg` background, and the column that
// holds its parts edge to edge.
QVBoxLayout* set_up_modal_window(QDialog& window, const QString& title, int width, int height);

}  // namespace zorvex::ui
