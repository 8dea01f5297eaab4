/*
 * Produces the shell and batch texts of the launcher's own update and provides the build they
 * install. ensure_launcher_build puts a placeholder at the path launcher_build computes, and
 * updater_script writes such a path as the shell variable `build` in front of a fixed body. The
 * informer and recovery texts are constant and start the updater.bat lying in their own folder.
 */
#include "content/launcher_scripts.h"

#include "content/update_script.h"
#include "core/json_file.h"

#include <stdexcept>

namespace zorvex::devserver {
namespace {

// Needs `build`, which updater_script sets in front of it. The copy goes to "$exe.new" and is
// renamed over the executable only after cp and chmod succeed, so a broken copy leaves the old
// launcher in place and ends with exit 3.
constexpr const char* UPDATER_BODY = R"script(exe=$1
pid=$2
if [ -z "$exe" ] || [ -z "$pid" ]; then
  echo "Użycie: updater.bat PLIK_LAUNCHERA PID" >&2
  exit 2
fi
# The launcher ends a second after starting this; its file is replaced only once it has gone.
while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
cp "$build" "$exe.new" && chmod 755 "$exe.new" && mv -f "$exe.new" "$exe" || exit 3
cd "$(dirname "$exe")" || exit 4
exec "$exe"
)script";

}  // namespace

std::filesystem::path launcher_build(const std::filesystem::path& content_folder) {
  // Absolute, because the updater script may run in another working directory than the server.
  return std::filesystem::absolute(content_folder / "launcher" / "Zorvexlauncher.exe");
}

void ensure_launcher_build(const std::filesystem::path& content_folder) {
  const std::filesystem::path build = launcher_build(content_folder);
  // An existing file is kept whatever it contains, so a build put there by hand survives a
  // restart.
  if (std::filesystem::exists(build)) return;
  std::filesystem::create_directories(build.parent_path());
  const FileResult written = write_text_atomic(
      build, "#!/bin/sh\n# Zorvex Launcher: the stand-in server's placeholder build.\nexit 0\n");
  if (!written.ok) throw std::runtime_error("Nie można zapisać " + build.string() + ": " + written.error);
}

std::string updater_script(const std::filesystem::path& build) {
  return "#!/bin/sh\n"
         "# updater.bat of the stand-in server: replaces the launcher with the build it serves\n"
         "# once the launcher has ended, and starts it again. Arguments: the launcher's\n"
         "# executable, its process id.\n"
         "build=" +
         shell_quoted(build.string()) + "\n" + UPDATER_BODY;
}

std::string informer_script() {
  return "@echo off\r\nchcp 65001 >nul\r\n"
         "rem warn.bat of the stand-in server: tells the user that the launcher is being updated.\r\n"
         "echo Aktualizacja Zorvex Launchera - nie zamykaj tego okna.\r\n"
         "start \"\" /wait \"%~dp0updater.bat\"\r\n";
}

std::string recovery_script() {
  return "@echo off\r\nchcp 65001 >nul\r\n"
         "rem update-killed.bat of the stand-in server: runs the update again after a forced close.\r\n"
         "echo Przywracanie po przerwanej aktualizacji Zorvex Launchera...\r\n"
         "start \"\" /wait \"%~dp0updater.bat\"\r\n";
}

}  // namespace zorvex::devserver
