/*
 * Decides which entries a game's menu shows and where its corner goes, from the values passed in
 * alone, touching no widget, disk or database.
 */
#include "ui/games/game_menu_options.h"

#include <algorithm>

namespace zorvex::ui {

std::vector<MenuOption> menu_options(bool is_favorite, bool is_installed, bool folder_exists) {
  std::vector<MenuOption> options;
  options.push_back({"details", "📋 Szczegóły"});
  options.push_back(
      {"favorite", is_favorite ? "⭐ Usuń z ulubionych" : "⭐ Dodaj do ulubionych"});
  options.push_back({"tags", "🏷️ Zarządzaj tagami"});
  if (folder_exists) options.push_back({"folder", "📁 Otwórz folder"});
  if (is_installed) options.push_back({"uninstall", "🗑️ Odinstaluj"});
  options.push_back({"remove_lib", "🚫 Usuń z biblioteki"});
  return options;
}

MenuPlacement menu_placement(int x, int y, int screen_width, int screen_height, int menu_width,
                             int menu_height, int margin) {
  MenuPlacement placement{x, y};
  if (x + menu_width > screen_width) placement.left = screen_width - menu_width - margin;
  if (y + menu_height > screen_height) placement.top = screen_height - menu_height - margin;
  // The margin is applied last, so a menu larger than the screen still shows its top-left corner.
  // With x 1800, screen width 1920, menu width 300 and margin 10, left becomes 1610.
  placement.left = std::max(placement.left, margin);
  placement.top = std::max(placement.top, margin);
  return placement;
}

}  // namespace zorvex::ui
