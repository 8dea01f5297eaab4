/*
 * Starts programs and opens folders as detached children and reports failures as values in a
 * StartResult. Both entry points check the path first, look up a helper program on the search path
 * where one is needed, and end in spawn_detached(), which wraps the new pid in a Process. Error
 * numbers pass through failure(), so the same system error gives the same kind on each route.
 */
#include "platform/process_launcher.h"

#include "core/os_error.h"
#include "platform/spawn.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace zorvex::platform {
namespace {

namespace fs = std::filesystem;

// Used when the environment names no search path (the C library's own default).
constexpr std::string_view DEFAULT_SEARCH_PATH = "/usr/local/bin:/usr/bin:/bin";

// A file that cannot be read or is shorter than two bytes gives false and is then started
// directly, which leaves the error to the spawn.
bool is_windows_program(const fs::path& program) {
  std::array<char, 2> magic{};
  std::ifstream file(program, std::ios::binary);
  return file.read(magic.data(), magic.size()) && magic[0] == 'M' && magic[1] == 'Z';
}

StartResult failure(int error_number) {
  StartResult result;
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      result.failure = StartFailure::NotFound;
      break;
    case EACCES:
    case EPERM:
      result.failure = StartFailure::PermissionDenied;
      break;
    default:
      result.failure = StartFailure::Other;
  }
  result.error = os_error_text(error_number);
  result.system_error = std::generic_category().message(error_number);
  return result;
}

// On success `process` is set and `failure` stays None; otherwise `process` stays empty.
StartResult spawn_detached(const std::vector<std::string>& arguments, const fs::path& working_dir) {
  pid_t pid = -1;
  if (const int error = spawn(arguments, {working_dir, true}, pid); error != 0)
    return failure(error);
  StartResult result;
  result.process.emplace(pid);
  return result;
}

}  // namespace

// Empty entries (the current folder) are skipped on purpose: a game folder must not be able to
// plant its own `wine`.
std::optional<fs::path> find_on_search_path(std::string_view name) {
  const char* env_path = std::getenv("PATH");
  // The default applies only when PATH is unset. A PATH that is set but empty finds nothing.
  const std::string_view search = env_path ? env_path : DEFAULT_SEARCH_PATH;
  size_t start = 0;
  // For "/a:/b", of length 5, `start` takes the values 0, 3 and 6, and 6 ends the loop.
  while (start <= search.size()) {
    size_t end = search.find(':', start);
    if (end == std::string_view::npos) end = search.size();
    const std::string_view folder = search.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      const fs::path candidate = fs::path(folder) / name;
      std::error_code ec;
      // The error_code overload keeps an unreadable folder from throwing; the search just moves on
      // to the next one.
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

StartResult open_folder(const fs::path& folder) {
  std::error_code ec;
  // A path that exists but is no folder leaves `ec` clear, so ENOENT stands in and the caller gets
  // NotFound.
  if (!fs::is_directory(folder, ec)) return failure(ec ? ec.value() : ENOENT);
  const std::optional<fs::path> opener = find_on_search_path("xdg-open");
  if (!opener) {
    StartResult result;
    result.failure = StartFailure::NotFound;
    result.error = "brak programu xdg-open";
    result.system_error = "no xdg-open on the search path";
    return result;
  }
  // The folder is also the child's working folder, so a relative path would be looked up inside
  // itself.
  return spawn_detached({opener->string(), fs::absolute(folder, ec).string()}, folder);
}

StartResult start_detached(const fs::path& executable, const fs::path& working_dir) {
  std::error_code ec;
  // The child changes folder before it runs the program, so a relative name would miss.
  const fs::path program = fs::absolute(executable, ec);
  if (ec) return failure(ec.value());
  // Must come before the check for a Windows program, which cannot tell a missing file from a
  // native one.
  if (!fs::exists(program, ec)) return failure(ec ? ec.value() : ENOENT);

  if (!is_windows_program(program)) return spawn_detached({program.string()}, working_dir);

  const std::optional<fs::path> wine = find_on_search_path("wine");
  if (!wine) {
    StartResult result;
    result.failure = StartFailure::NeedsWine;
    result.error = "no wine on the search path";
    return result;
  }
  return spawn_detached({wine->string(), program.string()}, working_dir);
}

}  // namespace zorvex::platform
