/*
 * Binds the names "store" and "library" to their view objects and hands each object to the
 * navigator; both work on the same `actions` and `games`.
 */
#include "app/navigation/default_views.h"

#include "app/navigation/navigator.h"
#include "app/views/library_view.h"
#include "app/views/store_view.h"

#include <memory>

namespace zorvex {

void register_default_views(Navigator& navigator, GameActions& actions,
                            const GamesServices& games) {
  navigator.register_view("store", std::make_unique<StoreView>(actions, games));
  navigator.register_view("library", std::make_unique<LibraryView>(actions, games));
}

}  // namespace zorvex
