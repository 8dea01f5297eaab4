/*
 * Supplies the fixtures that the server tests share: one temporary directory per process holds the
 * data folder and a small shell script as the game program. Function-local statics create each on
 * first use, so no test depends on another having run.
 */
#include "demo_data.h"

#include "support/temp_dir.h"

#include <fstream>

namespace zorvex::testing {
namespace {

constexpr int QUICK_PASSWORD_ITERATIONS = 1000;

TempDir& shared_dir() {
  static TempDir dir;
  return dir;
}

}  // namespace

const std::filesystem::path& DemoData::folder() {
  static const std::filesystem::path path = shared_dir() / "data";
  return path;
}

const std::filesystem::path& DemoData::demo_program() {
  static const std::filesystem::path path = [] {
    const auto file = shared_dir() / "demo-game";
    std::ofstream(file) << "#!/bin/sh\necho 'Gra demonstracyjna'\n";
    // Files are created without the execute bit, so it is added here.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
  }();
  return path;
}

devserver::ServerOptions DemoData::server_options(const std::filesystem::path& deployment_file) {
  devserver::ServerOptions options;
  options.data_dir = folder();
  options.port = 0;
  options.deployment_file = deployment_file;
  options.demo_program = demo_program();
  options.password_iterations = QUICK_PASSWORD_ITERATIONS;
  return options;
}

}  // namespace zorvex::testing
