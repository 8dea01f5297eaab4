#pragma once

#include "client/whats_new.h"

#include <QDialog>

#include <filesystem>
#include <functional>

namespace zorvex::ui {

class ScrollColumn;
class ThemedFrame;

// "Co nowego w Zorvex Launcher {version}": a release's changes (or the no-changes card of a
// fallback entry), with the news site a click away. Opening it records the version in
// whatsnew_read.json. Modal over the main window; deleted on close.
class WhatNewWidget : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 800;
  static constexpr int HEIGHT = 650;
  static constexpr int HIGHLIGHT_DELAY_MS = 100;
  static constexpr int HIGHLIGHT_MS = 2000;

  struct Options {
    std::filesystem::path read_file;          // HOME/whatsnew_read.json
    std::function<void()> open_website;       // "🌐 Otwórz stronę aktualizacji"
  };

  // `version` is the running one the window is titled with; `changes_data` the entry shown.
  WhatNewWidget(QWidget* parent, const std::string& version, const WhatsNewEntry& changes_data,
                Options options);

  // "📋 Pokaż aktualizację": back to the top, and the first change lit up for a moment.
  void show_update();
  ThemedFrame* first_change() const { return first_change_; }

 private:
  Options options_;
  ScrollColumn* body_ = nullptr;
  ThemedFrame* first_change_ = nullptr;
};

}  // namespace zorvex::ui
