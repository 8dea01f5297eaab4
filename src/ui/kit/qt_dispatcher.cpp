#include "ui/kit/qt_dispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace zorvex::ui {

QtDispatcher::QtDispatcher() : receiver_(new QObject) {}

QtDispatcher::~QtDispatcher() { close(); }

void QtDispatcher::post(std::function<void()> fn, int delay_ms) {
  std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) return;
  QObject* receiver = receiver_;
  // Functions queued for the receiver, and timers started in its name, go with it when it is
  // deleted: that is how close() drops them.
  if (delay_ms > 0 && receiver->thread() == QThread::currentThread()) {
    // On the UI thread the delay counts from now, even before the event loop runs, not from
    // the loop's next turn.
    QTimer::singleShot(delay_ms, Qt::PreciseTimer, receiver, std::move(fn));
    return;
  }
  QMetaObject::invokeMethod(
      receiver,
      [receiver, delay_ms, fn = std::move(fn)]() mutable {
        if (delay_ms > 0)
          QTimer::singleShot(delay_ms, Qt::PreciseTimer, receiver, std::move(fn));
        else
          fn();
      },
      Qt::QueuedConnection);
}

void QtDispatcher::close() {
  std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) return;
  if (receiver_->thread() == QThread::currentThread())
    delete receiver_;
  else
    receiver_->deleteLater();
  receiver_ = nullptr;
}

}  // namespace zorvex::ui
