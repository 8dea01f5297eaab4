#pragma once

#include "client/game_record.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace zorvex::ui {

// A card banner's colours, each "#rrggbb" in lower case.
struct GradientColors {
  std::string base;
  std::string light;

  bool operator==(const GradientColors&) const = default;
};

// The banner colours of a game: its `color`, else the generated colour of its name, else
// "#7c4dff"; a colour that does not read as six hex digits gives red 124, green 77, blue 255.
// The light colour has every channel times 1.4, capped at 255.
GradientColors generate_gradient(const GameRecord& game);

// Banner colours by game id, computed once per id for the life of the process: later changes of
// a game's colour or name do not change its pair, and a store of a thousand cards rebuilt again
// computes nothing.
class CardPalette {
 public:
  static GradientColors gradient_colors(const GameRecord& game);

 private:
  static std::mutex mutex_;
  static std::unordered_map<std::string, GradientColors> color_cache_;
};

}  // namespace zorvex::ui
