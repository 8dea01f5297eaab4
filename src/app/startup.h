#pragma once

#include "core/paths.h"

#include <filesystem>
#include <thread>

// The steps the program entry takes before any window exists.
namespace zorvex::startup {

// Reads zorvex-deployment.json beside the executable and makes it this process's settings.
void load_deployment();

// The data folder, then its cache, downloads and games folders; a folder that cannot be made
// is reported and the next one is tried.
void create_data_folders(const Paths& paths);

// Points HTTPS at the deployment's CA bundle, else the system's; false when there is none. The
// program-wide instances send their first requests as they are made (the stored sign-in's check,
// the radio's station list), so the program calls it before them; fix_ssl_for_exe calls it again
// for its console line.
bool use_ca_bundle();

// Working directory, trusted roots for HTTPS, and one health probe whose answer is only printed.
// The probe runs on the thread handed back, so the start does not wait for the server; its
// lines keep their place on the console all the same. The thread ends with the probe (at most
// its time-out) and is joined when the handle goes.
std::jthread fix_ssl_for_exe();

}  // namespace zorvex::startup
