#include "core/console.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace zorvex::console {
namespace {

struct Piece {
  std::string text;
  bool partial;
};

// Lines waiting for the places before them. `place` 0 holds lines printed outside any place;
// such a run exists only behind a place still open.
struct Held {
  unsigned long long place = 0;
  bool open = false;
  std::vector<Piece> pieces;
};

// Everything below is guarded by console_mutex().
std::mutex& console_mutex() {
  static std::mutex mutex;
  return mutex;
}

Sink& current_sink() {
  static Sink sink;
  return sink;
}

std::deque<Held>& held() {
  static std::deque<Held> held;
  return held;
}

unsigned long long next_place = 1;
// Once the fatal path has released what was held, nothing waits any more.
bool holding_ended = false;

// The place whose work this thread runs, if any.
thread_local unsigned long long filling = 0;

void emit_locked(std::string_view text, bool partial) {
  if (const Sink& sink = current_sink()) {
    sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (!partial) std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Prints what no open place stands before any more.
void release_front_locked() {
  auto& runs = held();
  while (!runs.empty()) {
    Held& front = runs.front();
    for (const Piece& piece : front.pieces) emit_locked(piece.text, piece.partial);
    front.pieces.clear();
    if (front.open) return;
    runs.pop_front();
  }
}

void write(std::string_view text, bool partial) {
  std::lock_guard lock(console_mutex());
  auto& runs = held();
  if (holding_ended) return emit_locked(text, partial);
  if (filling != 0) {
    const auto own = std::find_if(runs.begin(), runs.end(),
                                  [](const Held& run) { return run.place == filling; });
    if (own == runs.begin()) return emit_locked(text, partial);
    if (own != runs.end()) return own->pieces.push_back({std::string(text), partial});
  }
  if (runs.empty()) return emit_locked(text, partial);
  if (runs.back().place != 0) runs.push_back({});
  runs.back().pieces.push_back({std::string(text), partial});
}

}  // namespace

void line(std::string_view text) { write(text, false); }

void partial_line(std::string_view text) { write(text, true); }

void set_sink(Sink sink) {
  std::lock_guard lock(console_mutex());
  current_sink() = std::move(sink);
}

Place::Place() {
  std::lock_guard lock(console_mutex());
  if (holding_ended) return;
  id_ = next_place++;
  held().push_back({id_, true, {}});
}

Place::Place(Place&& other) noexcept : id_(other.id_) { other.id_ = 0; }

void Place::fill(const std::function<void()>& work) {
  const unsigned long long outer = filling;
  filling = id_;
  try {
    work();
  } catch (...) {
    filling = outer;
    close();
    throw;
  }
  filling = outer;
  close();
}

void Place::close() {
  if (id_ == 0) return;
  std::lock_guard lock(console_mutex());
  auto& runs = held();
  const auto own = std::find_if(runs.begin(), runs.end(),
                                [this](const Held& run) { return run.place == id_; });
  if (own != runs.end()) own->open = false;
  id_ = 0;
  release_front_locked();
}

void release_held() {
  std::lock_guard lock(console_mutex());
  for (const Held& run : held())
    for (const Piece& piece : run.pieces) emit_locked(piece.text, piece.partial);
  held().clear();
  holding_ended = true;
}

}  // namespace zorvex::console
