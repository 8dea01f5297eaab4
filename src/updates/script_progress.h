#pragma once

#include <optional>
#include <string_view>

namespace zorvex {

// The update's progress that an update script's output line reports: the whole number just
// before the line's first "%" (the last piece of the text before it, split at blanks), p from
// 0 to 100, maps onto 30 + 60 % of p, so a script at 100% brings the update to 90. A line
// without such a number gives nothing; a number outside 0..100 is held to that range.
std::optional<int> script_progress(std::string_view line);

}  // namespace zorvex
