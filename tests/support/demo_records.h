#pragma once

#include "client/game_record.h"

#include <vector>

namespace zorvex::testing {

// The stand-in server's demo catalogue as the catalogue client reads it: real Polish names,
// developers and prices, the longest ones included.
std::vector<GamePtr> demo_records();

}  // namespace zorvex::testing
