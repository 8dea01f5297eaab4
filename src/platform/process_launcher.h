#pragma once

#include "platform/process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex::platform {

enum class StartFailure {
  None,
  NotFound,          // the program or the working folder does not exist
  PermissionDenied,  // the program may not be run (no execute right)
  NeedsWine,         // a Windows program, and no `wine` on the search path to run it
  Other,             // see `error`
};

struct StartResult {
  std::optional<Process> process;  // set when the program started
  StartFailure failure = StartFailure::None;
  std::string error;         // the user's words for the failure
  std::string system_error;  // the system's own description, for the console
};

// Starts a program without a shell and without arguments, in `working_dir`, detached from the
// launcher: it gets a session of its own (so it outlives the launcher and its terminal), standard
// input from /dev/null, default signal handling and none of the launcher's open files. The
// launcher does not wait for it.
//
// A native program or a script with a "#!" line starts directly, whatever its name ends with
// (games ship a "*.exe"). A Windows program (its file begins with "MZ") starts as `wine <file>`.
StartResult start_detached(const std::filesystem::path& executable,
                           const std::filesystem::path& working_dir);

// Opens an existing folder in the desktop's file manager (through `xdg-open`), detached like a
// game. A path that is not a folder is refused as NotFound.
StartResult open_folder(const std::filesystem::path& folder);

// A program by name from the search path ($PATH, else the C library's default); only absolute
// folders of it are searched.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name);

}  // namespace zorvex::platform
