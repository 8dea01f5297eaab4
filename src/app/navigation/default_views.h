#pragma once

namespace zorvex {

class GameActions;
class Navigator;

// Registers the builder of every view of the main window; the game views act through
// `actions`.
void register_default_views(Navigator& navigator, GameActions& actions);

}  // namespace zorvex
