#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace zorvex {

// Threads started per action (a fetch, a save, a request of a view). The owner's destructor waits
// for the ones still running, so no worker outlives the object it works for.
class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { wait(); }

  void spawn(std::function<void()> task);
  // Waits for every task, also those started meanwhile. Never called from one of its tasks.
  void wait();

 private:
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  void reap_finished_locked();

  std::mutex mutex_;
  std::list<Worker> workers_;
};

}  // namespace zorvex
