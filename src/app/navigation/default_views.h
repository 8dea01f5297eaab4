#pragma once

namespace zorvex {

class GameActions;
class Navigator;
struct GamesServices;

// Registers the builder of every view of the main window; the game views act through `actions`
// on `games`.
void register_default_views(Navigator& navigator, GameActions& actions,
                            const GamesServices& games);

}  // namespace zorvex
