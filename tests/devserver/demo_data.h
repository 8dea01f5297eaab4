#pragma once

#include "server/server_options.h"

#include <filesystem>

namespace zorvex::testing {

// A data folder shared by the tests of one process, so the demo content is made only once, and a
// small stand-in for the demo game program (the archives only carry its bytes).
struct DemoData {
  static const std::filesystem::path& folder();
  static const std::filesystem::path& demo_program();
  // Options for a server on a free port over the shared folder, with quick password hashes and
  // the deployment file written to `deployment_file`.
  static devserver::ServerOptions server_options(const std::filesystem::path& deployment_file);
};

}  // namespace zorvex::testing
