#pragma once

#include <string>
#include <vector>

// What the card's "⋮" menu offers and where it opens.
namespace zorvex::ui {

struct MenuOption {
  std::string key;    // details, favorite, tags, folder, uninstall, remove_lib
  std::string label;
};

struct MenuPlacement {
  int left = 0;
  int top = 0;
};

// The options in their fixed order: the folder only when it exists, uninstalling only for an
// installed game.
std::vector<MenuOption> menu_options(bool is_favorite, bool is_installed, bool folder_exists);

// The menu's top-left corner for a pointer at (x, y), kept on a screen of the given size with a
// margin on every side.
MenuPlacement menu_placement(int x, int y, int screen_width, int screen_height, int menu_width,
                             int menu_height, int margin);

}  // namespace zorvex::ui
