#pragma once

#include "app/views/update_check.h"
#include "client/game_record.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace zorvex {

class ContentArea;
class Database;
class GameLibrary;
class GameManager;

// What a view of the main window may use of it. Views get this, never the window itself.
class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  virtual Database& db() = 0;
  // The program-wide library client; empty only where a test leaves it out.
  virtual GameManager* game_manager() = 0;
  // The library client as the game views use it, shared with their workers; empty where the
  // library client is.
  virtual std::shared_ptr<GameLibrary> game_library() = 0;
  // The catalogue client's fetch_games: memory while fresh unless forced, else the server, else
  // the disk copy. Blocking; any thread.
  virtual CataloguePtr fetch_games(bool force_refresh) = 0;
  // The game-update checker's question for the library; empty while there is no checker.
  virtual UpdateCheck update_check() = 0;
  // The manual game-update check (the library's refresh button).
  virtual void manual_check_updates() = 0;
  // The parent for the view's dialogs and windows.
  virtual QWidget* dialog_parent() = 0;
  // The area the view fills; emptied before its builder runs. Empty before the main interface
  // exists.
  virtual ContentArea* content() = 0;

  virtual void set_header_title(const QString& title) = 0;
  // The header's search text as typed.
  virtual QString search_text() const = 0;
  // A line for the status bar; `color` is a COLORS key.
  virtual void set_status(const QString& text, std::string_view color) = 0;
  virtual void show_toast(const QString& message, const std::string& type = "info",
                          const QString& title = {}, std::function<void()> on_click = {},
                          std::optional<int> duration = std::nullopt) = 0;
  virtual void nav(std::string_view view) = 0;
};

}  // namespace zorvex
