#pragma once

#include "client/game_record.h"

#include <QDialog>

class QHBoxLayout;
class QPlainTextEdit;

namespace zorvex {
class Database;
}

namespace zorvex::ui {

class ThemedLabel;

// The modal window of a library game: its description, playtime and facts, its local tags and
// a free-text note. Every change is stored at once; the window keeps nothing after closing.
class GameDetailsWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WINDOW_WIDTH = 600;
  static constexpr int WINDOW_HEIGHT = 700;
  static constexpr int HEADER_HEIGHT = 150;
  static constexpr int ICON_FONT_SIZE = 80;
  static constexpr int NOTES_HEIGHT = 120;

  // Builds and shows the window; it deletes itself when closed.
  GameDetailsWindow(QWidget* parent, GamePtr game, Database& db);

  const GamePtr& game() const { return game_; }
  QPlainTextEdit* notes_box() const { return notes_; }
  QWidget* tags_row() const { return tags_; }

  void refresh_tags();
  void add_tag();
  void remove_tag(const std::string& tag);
  void save_notes();
  void clear_notes();

 private:
  void build_header();
  QWidget* build_content();
  void build_description(QWidget* page);
  void build_statistics(QWidget* page);
  void build_tags(QWidget* page);
  void build_notes(QWidget* page);

  GamePtr game_;
  Database& db_;
  QWidget* tags_ = nullptr;
  QHBoxLayout* tags_line_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};

}  // namespace zorvex::ui
