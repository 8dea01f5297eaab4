/*
 * Splits an archive entry's name at either slash and rejoins the usable parts with "/".
 */
#include "install/entry_name.h"

namespace zorvex {
namespace {

bool starts_with_drive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

}  // namespace

std::string sanitized_entry_name(std::string_view name) {
  if (starts_with_drive(name)) name.remove_prefix(2);
  std::string result;
  while (!name.empty()) {
    const auto end = name.find_first_of("/\\");
    const std::string_view part = name.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the last part would repeat forever.
    name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
    // ".." is dropped, not resolved: "a/../b" gives "a/b".
    if (part.empty() || part == "." || part == "..") continue;
    if (!result.empty()) result += '/';
    result += part;
  }
  return result;
}

}  // namespace zorvex
