#pragma once

#include "app/views/update_check.h"
#include "client/game_record.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace zorvex {

class Database;
class GameLibrary;

namespace ui {
class GameCard;
}  // namespace ui

// What the store, the library and the game actions work with besides the view host. The window
// fills it once its managers exist; it outlives the views and their workers.
struct GamesServices {
  Database& db;
  // The library client as the game views use it, shared with their workers; empty only where a
  // test leaves the library client out.
  std::shared_ptr<GameLibrary> library;
  // The catalogue client's fetch_games: memory while fresh unless forced, else the server, else
  // the disk copy. Blocking; any thread.
  std::function<CataloguePtr(bool force_refresh)> fetch_games;
  // Runs `fn`, on a worker, once the disk copy being read at start has been adopted whole;
  // false, and `fn` never runs, when none is being read. Empty: none ever is.
  std::function<bool(std::function<void()> fn)> when_catalogue_complete;
  // The game-update checker's question for the library; empty while there is no checker.
  UpdateCheck check_game_updates;
  // Whether the game's download was paused (the library offers "▶ Wznów"); any thread. Empty:
  // none is.
  std::function<bool(const std::string& game_id)> is_download_paused;
  // The manual game-update check (the library's refresh button).
  std::function<void()> manual_check_updates;
  // Opens the update dialog of a card's "🔄 Aktualizuj"; the card offers the update again unless
  // the game was updated. Empty: the button does nothing.
  std::function<void(const std::string& game_id, const nlohmann::ordered_json& update_info,
                     ui::GameCard* card)>
      show_update_dialog;
  // The store's "⏱️ Ostatnio grane" strip; empty: the store shows none.
  std::function<QWidget*(QWidget* parent)> make_recent_games;
};

}  // namespace zorvex
