// zorvex-devserver: the stand-in for the launcher's servers on loopback. See README.md.
#include "core/console.h"
#include "core/paths.h"
#include "server/dev_server.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

namespace {

// Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorvex::devserver;
  ServerOptions defaults;
  // The demo game is built and installed beside the server.
  defaults.demo_program = zorvex::executable_directory() / "zorvex-demo-game";
  const ParsedOptions parsed =
      parse_server_options(std::vector<std::string>(argv + 1, argv + argc), defaults);
  if (!parsed.options) {
    (parsed.failed ? std::cerr : std::cout) << parsed.message;
    return parsed.failed ? 2 : 0;
  }

  const sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  DevServer server(*parsed.options);
  const StartResult started = server.start();
  if (!started.ok) {
    zorvex::console::print("❌ {}", started.error);
    return 1;
  }
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  zorvex::console::print("🛑 Serwer zatrzymany");
  return 0;
}
