/*
 * Runs each task on a thread of its own and keeps the threads in a list until they are joined. A
 * task marks its worker done under mutex_; a later spawn() joins and removes such workers, and
 * wait() joins whatever is left.
 */
#include "core/task_group.h"

namespace zorvex {

void TaskGroup::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  reap_finished_locked();
  Worker& worker = workers_.emplace_back();
  // The captured reference stays valid because list nodes keep their address, even when wait()
  // splices them into another list.
  worker.thread = std::thread([this, &worker, task = std::move(task)] {
    task();
    std::lock_guard done_lock(mutex_);
    worker.done = true;
  });
}

void TaskGroup::wait() {
  for (;;) {
    std::list<Worker> running;
    {
      std::lock_guard lock(mutex_);
      if (workers_.empty()) return;
      // Taken out so that the joins run without the lock: a finishing task needs mutex_ to set
      // done.
      running.splice(running.end(), workers_);
    }
    for (Worker& worker : running) worker.thread.join();
  }
}

void TaskGroup::reap_finished_locked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zorvex
