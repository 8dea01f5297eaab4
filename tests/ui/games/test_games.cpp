/*
 * Turns JSON text into a normalised, shared, read-only game record for tests.
 */
#include "test_games.h"

#include <memory>

namespace zorvex::ui {

GamePtr game_from(std::string_view server_entry) {
  return std::make_shared<const GameRecord>(
      GameRecord::normalised(nlohmann::ordered_json::parse(server_entry)));
}

}  // namespace zorvex::ui
