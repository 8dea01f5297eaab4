#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace zorvex {

// Runs `deletion` on a worker kept for letting go of large values, in the order asked. Once the
// worker has ended (the process is exiting) it runs at once, on the calling thread.
void delete_in_background(std::function<void()> deletion);

// Hands back to the system the pages that freed memory has left unused (glibc's malloc_trim),
// so that the process's resident memory follows what it holds rather than the most it once held.
// For a worker that has just let go of a large working set, such as a whole table read into
// rows; never on the UI thread (it walks the allocator's free lists).
void give_back_freed_memory();

// `value`, shared, and deleted on that worker once its last reference goes, wherever that is: a
// view's answer of a hundred thousand entries (or the last hold on an older catalogue) is freed
// without stalling the UI thread that drops it.
template <typename T>
std::shared_ptr<const T> released_in_background(T value) {
  return std::shared_ptr<const T>(new T(std::move(value)), [](const T* doomed) {
    delete_in_background([doomed] { delete doomed; });
  });
}

}  // namespace zorvex
