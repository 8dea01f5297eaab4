/*
 * Copies each demo game's record through GameRecord::normalised into a shared, immutable record,
 * keeping the catalogue's order.
 */
#include "support/demo_records.h"

#include "content/demo_games.h"

namespace zorvex::testing {

std::vector<GamePtr> demo_records() {
  std::vector<GamePtr> records;
  for (const devserver::DemoGame& game : devserver::demo_games())
    records.push_back(std::make_shared<const GameRecord>(GameRecord::normalised(game.record)));
  return records;
}

}  // namespace zorvex::testing
