#pragma once

#include "core/console.h"
#include "core/dispatcher.h"
#include "core/task_group.h"
#include "ui/kit/view_guard.h"
#include "ui/shell/card_shelf.h"

#include <exception>
#include <utility>

namespace zorvex::ui {

// A game view's refresh in steps: `compute(early)` runs on a worker of `tasks` and must touch no
// widget; it may hand `early` a first answer (a view's first screenful while the rest is worked
// out) before it returns the whole one. Each answer reaches `show(area, answer)` on the UI thread
// only while both the view and that area still exist, so an answer that lands after a view
// switch or a rebuild changes nothing, and only while no later refresh of that area has been
// asked. A failure prints "Błąd: {error}" and leaves what is shown.
template <typename Compute, typename Show>
void refresh_in_background_in_steps(TaskGroup& tasks, const ViewGuard& view, CardShelf& area,
                                    Compute compute, Show show) {
  tasks.spawn([compute = std::move(compute), show = std::move(show), area = &area,
               area_guard = area.guard(), view_guard = view.guard(), turn = area.take_turn()] {
    const auto deliver = [&](auto result) {
      if (area_guard.expired()) return;
      ui::post(view_guard, [show, area, area_guard, turn, result = std::move(result)] {
        if (!area_guard.expired() && area->is_latest(turn)) show(*area, result);
      });
    };
    try {
      deliver(compute(deliver));
    } catch (const std::exception& e) {
      console::print("Błąd: {}", e.what());
    }
  });
}

// The same in one step: `compute()` gives the whole answer.
template <typename Compute, typename Show>
void refresh_in_background(TaskGroup& tasks, const ViewGuard& view, CardShelf& area,
                           Compute compute, Show show) {
  refresh_in_background_in_steps(
      tasks, view, area, [compute = std::move(compute)](const auto&) { return compute(); },
      std::move(show));
}

}  // namespace zorvex::ui
