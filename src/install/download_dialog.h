#pragma once

#include "client/game_record.h"
#include "core/task_group.h"
#include "install/download_manager.h"
#include "ui/kit/close_when_idle.h"
#include "ui/kit/view_guard.h"

#include <QDialog>

#include <functional>
#include <string>

class QProgressBar;

namespace zorvex::ui {

class ThemedButton;
class ThemedLabel;

// The modal window through which the user starts, follows, pauses and cancels one game's
// download. Closing it leaves the download running (or paused); what the download reports
// afterwards is ignored. Opened for a paused download, it shows it paused until "▶ Wznów".
// It destroys itself once closed.
class DownloadDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 500;
  static constexpr int HEIGHT = 500;
  static constexpr int BAR_WIDTH = 400;
  static constexpr int BAR_HEIGHT = 20;
  static constexpr int START_DELAY_MS = 100;
  static constexpr int CLOSE_AFTER_CANCEL_MS = 2000;

  using OnComplete = std::function<void(bool success, const std::string& message)>;

  DownloadDialog(QWidget* parent, GamePtr game, OnComplete on_complete,
                 DownloadManager& manager);

  // What the download reports, on the UI thread. -1: the total size is not known yet.
  void show_progress(int progress, const QString& status);
  void show_completion(bool success, const QString& message);

  // Called on the UI thread when the download ends after the dialog was closed without a cancel
  // (it went on in the background): no completion reaches on_complete then, and the owner can
  // still show the game as it now is.
  void set_on_ended_unseen(std::function<void()> on_ended_unseen);

  ThemedLabel* status() const { return status_; }
  QProgressBar* bar() const { return bar_; }
  ThemedLabel* percentage() const { return percentage_; }
  ThemedButton* button() const { return button_; }
  ThemedButton* pause_button() const { return pause_button_; }

  void done(int result) override;

 signals:
  // The user cancelled, and the dialog has closed: no completion comes for this download.
  void cancelled();

 private:
  void start();
  void begin_download();
  void toggle_pause();
  void show_paused();
  void show_percentage(int progress);
  void cancel();
  void set_status(const QString& text, const char* color_key);
  void turn_button_into_close(const char* color_key);

  GamePtr game_;
  OnComplete on_complete_;
  std::function<void()> on_ended_unseen_;
  DownloadManager& manager_;
  ThemedLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  ThemedLabel* percentage_ = nullptr;
  ThemedButton* button_ = nullptr;
  ThemedButton* pause_button_ = nullptr;
  bool finished_ = false;
  bool paused_ = false;
  bool cancelled_ = false;
  CloseWhenIdle lifetime_{*this};
  ViewGuard guard_;
  TaskGroup cleanup_;  // last: joined before anything its worker was handed goes
};

}  // namespace zorvex::ui
