#pragma once

#include "client/game_record.h"

#include <string_view>

namespace zorvex::ui {

// A record as the catalogue client makes it from a server entry written as JSON text.
GamePtr game_from(std::string_view server_entry);

}  // namespace zorvex::ui
