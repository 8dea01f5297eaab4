#pragma once

class QObject;

namespace zorvex::ui {

// For a window that closes at once but whose workers may still be running: the window is
// deleted only after the last of them has posted its answer, so no answer meets a deleted
// window and joining the workers never blocks the UI thread. One per window; UI thread only.
class CloseWhenIdle {
 public:
  explicit CloseWhenIdle(QObject& window) : window_(window) {}

  void task_started() { ++running_; }
  // A worker's last answer has arrived: deletes the closed window if it was the last one.
  void task_finished();
  // The window has closed: deletes it now unless a worker runs. False if it had already closed.
  bool close();
  bool closed() const { return closed_; }

 private:
  void delete_if_idle();

  QObject& window_;
  int running_ = 0;
  bool closed_ = false;
};

}  // namespace zorvex::ui
