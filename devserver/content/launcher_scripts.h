#pragma once

#include <filesystem>
#include <string>

namespace zorvex::devserver {

// The launcher's own update as this server offers it: the file whose size the launcher watches
// (`content/launcher/Zorvexlauncher.exe`, a placeholder made when missing; whatever is put there
// is served as it is at each request, so replacing it changes the size at run time) and the
// three scripts.
std::filesystem::path launcher_build(const std::filesystem::path& content_folder);
void ensure_launcher_build(const std::filesystem::path& content_folder);

// updater.bat: a POSIX shell script started with the launcher's executable and process id;
// it waits for that process to end, puts the served build in the executable's place and starts
// it again.
std::string updater_script(const std::filesystem::path& build);
// warn.bat and update-killed.bat: the Windows informer and recovery scripts, which the launcher
// only fetches and verifies on Linux.
std::string informer_script();
std::string recovery_script();

}  // namespace zorvex::devserver
