/*
 * Tests whether an id can stand as one path component.
 */
#include "install/game_id.h"

namespace zorvex {

bool is_plain_file_name(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  // The length 4 keeps the NUL in the set; a plain literal would end before it.
  return id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace zorvex
