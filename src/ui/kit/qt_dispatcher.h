#pragma once

#include "core/dispatcher.h"

#include <mutex>

class QObject;

namespace zorvex::ui {

// Runs posted functions on the thread that created it, the UI thread: at once in posting
// order when there is no delay, else after delay_ms on a precise UI-thread timer (counted from
// the post on the UI thread, from the function's arrival there when posted by a worker).
class QtDispatcher final : public Dispatcher {
 public:
  QtDispatcher();
  ~QtDispatcher() override;
  QtDispatcher(const QtDispatcher&) = delete;
  QtDispatcher& operator=(const QtDispatcher&) = delete;

  void post(std::function<void()> fn, int delay_ms) override;

  // Drops what is queued or waiting on a timer, and every later post. UI thread only.
  void close();

 private:
  std::mutex mutex_;
  QObject* receiver_;  // lives on the UI thread; null once closed
};

}  // namespace zorvex::ui
