#pragma once

#include "core/clock.h"
#include "state/password_hash.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorvex::devserver {

inline constexpr int DEFAULT_PORT = 47443;  // the launcher's compiled-in server origin
inline constexpr int DEFAULT_STREAM_PORT = 47480;  // the launcher's compiled-in stream host

struct ServerOptions {
  std::filesystem::path data_dir = "devserver-data";
  int port = DEFAULT_PORT;                 // 0: any free port
  // The radio streams, plain HTTP; 0: any free port. Unset: DEFAULT_STREAM_PORT beside the
  // compiled-in origin's port, any free one beside any other.
  std::optional<int> stream_port;
  std::filesystem::path deployment_file;   // empty: data_dir / zorvex-deployment.json
  std::filesystem::path demo_program;      // the demo game put into every archive
  bool with_large = false;                 // also the large archives (made once, takes a while)
  // Games whose newer build is offered: a new version and size, and an update to it.
  std::vector<std::string> newer_builds;
  // Demo games left out of the catalogue: a later start without them shows games being added.
  std::vector<std::string> without_games;
  // Faults for trying the launcher by hand.
  bool no_range = false;                   // archives always whole, 200, no Content-Range
  std::uint64_t rate_limit_kib = 0;        // archive bodies at most this many KiB/s; 0: no limit
  bool health_503 = false;                 // "/health" answers 503
  bool forecast_down = false;              // the Open-Meteo forecast answers 503
  bool geocoding_empty = false;            // geocoding finds no place
  // How the launcher file tells its size: "header" (Content-Length), "range" (only a one-byte
  // range's Content-Range), "unknown" (a Content-Range with "*").
  std::string launcher_length = "header";

  // Seams for tests; the command line leaves them alone.
  Clock* clock = nullptr;  // nullptr: the real clock
  int password_iterations = PBKDF2_ITERATIONS;

  std::filesystem::path deployment_path() const;
  int stream_port_to_bind() const {
    return stream_port.value_or(port == DEFAULT_PORT ? DEFAULT_STREAM_PORT : 0);
  }
};

struct ParsedOptions {
  std::optional<ServerOptions> options;  // empty: print `message` and exit
  std::string message;                   // the usage text, or what was wrong
  bool failed = false;                   // exit status 2 rather than 0
};

// Reads the command line (without the program name) over `defaults`.
ParsedOptions parse_server_options(const std::vector<std::string>& args, ServerOptions defaults);

std::string usage_text();

}  // namespace zorvex::devserver
