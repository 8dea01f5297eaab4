#pragma once

#include "client/whats_new.h"
#include "core/task_group.h"
#include "ui/chrome/what_new_widget.h"
#include "ui/kit/view_guard.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace zorvex {

// The main window's what's-new window: the running version's changes from the launcher server,
// or the fallback entry when it gives none. The fetch runs on a worker and the window opens when
// it answers; there is never more than one window. UI thread only: a caller on another thread
// (the self-updater's check) posts check_and_show_whats_new() to it.
class WhatsNewController {
 public:
  struct Options {
    QWidget* window = nullptr;                   // the main window, the what's-new window's parent
    std::string api_url;                         // the launcher server
    std::string version;                         // the running VERSION
    std::filesystem::path read_file;             // HOME/whatsnew_read.json
    std::string news_url;                        // the news web site
    std::function<void(const std::string& url)> open_url;  // in the default browser; may be empty
  };

  explicit WhatsNewController(Options options);
  ~WhatsNewController();

  void check_and_show_whats_new();
  // Blocking: for workers.
  std::optional<WhatsNewEntry> _fetch_whatsnew(const std::string& version);
  void _show_whatsnew_fallback(const std::string& version);
  void _on_whatsnew_close();
  void _open_whatsnew_website();

  ui::WhatNewWidget* open_window() const { return open_; }
  bool fetching() const { return fetching_; }

 private:
  void open(const std::string& version, const WhatsNewEntry& entry);

  Options options_;
  std::shared_ptr<WhatsNewClient> client_;
  QPointer<ui::WhatNewWidget> open_;
  bool fetching_ = false;  // a second ask while the fetch runs waits for its window
  ui::ViewGuard guard_;
  TaskGroup workers_;
};

}  // namespace zorvex
