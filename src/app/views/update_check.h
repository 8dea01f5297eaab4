#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace zorvex {

// The game-update checker's question for one installed game: its update info record, with
// `has_update`, for the version the local database holds. Asked on worker threads.
using UpdateCheck = std::function<nlohmann::ordered_json(const std::string& game_id,
                                                         const std::string& installed_version)>;

}  // namespace zorvex
