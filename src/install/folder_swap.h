#pragma once

#include <filesystem>
#include <optional>

// An install folder is replaced only by a whole new one. An extraction goes to a staging folder
// beside it (".<name>.staging-XXXXXX" in the same parent, so on the same disk), which takes the
// folder's place in one exchange once it is complete. Files of the old folder that the new one
// lacks (saves, settings the game wrote) are then moved across; the rest of the old folder goes.
namespace zorvex {

// A new, empty staging folder for `folder`; nothing (errno set) when none can be made.
std::optional<std::filesystem::path> create_staging_folder(const std::filesystem::path& folder);

// Removes staging folders of `folder` that an earlier run left when it ended midway.
void remove_staging_leftovers(const std::filesystem::path& folder);

// Puts `staging` in the place of `folder` as described above. 0, or the errno of the exchange
// when `folder` is left as it was; once the exchange is made, only the carrying over of the old
// files can fall short, and what it could not move is lost with the old folder.
int swap_into_place(const std::filesystem::path& staging, const std::filesystem::path& folder);

}  // namespace zorvex
