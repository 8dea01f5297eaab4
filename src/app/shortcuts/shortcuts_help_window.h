#pragma once

#include <QDialog>

#include <array>
#include <string_view>

namespace zorvex {

// The list of shortcuts, opened with Ctrl+H: a modal window over the main window.
class ShortcutsHelpWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* TITLE = "Skróty klawiszowe";
  static constexpr int WIDTH = 400;
  static constexpr int HEIGHT = 350;

  struct Row {
    std::string_view keys;
    std::string_view description;
  };
  // Ctrl+N works but is not listed.
  static constexpr std::array<Row, 7> ROWS = {{
      {"Ctrl + S", "Sklep"},
      {"Ctrl + L", "Biblioteka"},
      {"Ctrl + F", "Znajomi"},
      {"Ctrl + U", "Sprawdź aktualizacje"},
      {"Ctrl + R", "Odśwież"},
      {"Ctrl + H", "Ta pomoc"},
      {"Ctrl + Q", "Wyjście z launchera"},
  }};

  explicit ShortcutsHelpWindow(QWidget* main_window);
};

}  // namespace zorvex
