// Start-up time of the launcher: from process start to the first paint of the main interface,
// with a 1000-game disk catalogue, a stored sign-in and the server unreachable, against a
// minimal Qt program that shows one window. The two are started alternately; the medians and
// their ratio are printed, and the resident memory of the idle main window.
//   startup_bench [rounds]      (default 10; run under Xvfb, or with QT_QPA_PLATFORM=offscreen)
// The same executable is both programs: "--launcher" and "--minimal" are what it starts.
#include "app/layout/main_layout.h"
#include "app/program.h"
#include "app/zorvex_launcher.h"
#include "client/game_record.h"
#include "core/deployment.h"
#include "core/json_file.h"
#include "core/time_text.h"
#include "core/version.h"
#include "storage/database.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <fmt/format.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int GAMES = 1000;
constexpr double TIME_GOAL = 2.0;
constexpr double MEMORY_GOAL_MIB = 120.0;
constexpr int IDLE_MS_BEFORE_RSS = 3000;
constexpr const char* PAINTED = "@@painted";
constexpr const char* RSS = "@@rss_kib ";

// --- the two programs -------------------------------------------------------------------------

long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Reports the first paint of a widget for which `counts` is true, then ends the program, after
// an idle spell with its resident memory when `report_memory` is set.
class FirstPaint : public QObject {
 public:
  FirstPaint(std::function<bool(QWidget*)> counts, bool report_memory)
      : counts_(std::move(counts)), report_memory_(report_memory) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        counts_(static_cast<QWidget*>(watched))) {
      done_ = true;
      std::printf("%s\n", PAINTED);
      std::fflush(stdout);
      QTimer::singleShot(report_memory_ ? IDLE_MS_BEFORE_RSS : 0, [this] {
        if (report_memory_) std::printf("%s%ld\n", RSS, resident_kib());
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool(QWidget*)> counts_;
  bool report_memory_;
  bool done_ = false;
};

int run_launcher_child(int argc, char** argv, bool report_memory) {
  QApplication app(argc, argv);
  std::unique_ptr<FirstPaint> watch;
  return zorvex::run_launcher(app, [&](zorvex::ZorvexLauncher& window) {
    watch = std::make_unique<FirstPaint>(
        [&window](QWidget* widget) {
          const QWidget* layout = window.main_layout();
          return layout != nullptr && (widget == layout || layout->isAncestorOf(widget));
        },
        report_memory);
    app.installEventFilter(watch.get());
  });
}

int run_minimal_child(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("minimal");
  window.resize(1200, 700);
  FirstPaint watch([&window](QWidget* widget) { return widget == &window; }, false);
  app.installEventFilter(&watch);
  window.show();
  return app.exec();
}

// --- the driver -------------------------------------------------------------------------------

struct Run {
  double ms = 0;
  std::optional<long> rss_kib;
};

int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A copy of this program beside a deployment file pointing at a port nobody listens on, and a
// HOME holding a fresh 1000-game disk catalogue and a stored sign-in.
fs::path prepare(const fs::path& root) {
  const fs::path bin = root / "bin";
  const fs::path home = root / "home" / "ZorvexLauncher";
  fs::create_directories(bin);
  fs::create_directories(home);
  fs::copy_file("/proc/self/exe", bin / "startup_bench");
  fs::permissions(bin / "startup_bench", fs::perms::owner_all);

  std::ofstream(bin / zorvex::DEPLOYMENT_FILE_NAME)
      << nlohmann::json{{"api_url", fmt::format("https://127.0.0.1:{}", closed_port())}}.dump();

  nlohmann::ordered_json games = nlohmann::ordered_json::object();
  for (int i = 0; i < GAMES; ++i) {
    const auto record = zorvex::GameRecord::normalised(
        {{"id", fmt::format("game-{}", i)},
         {"name", fmt::format("Gra numer {}", i)},
         {"description", std::string(300, 'x')},
         {"developer", "Studio Zorvex"},
         {"price", i % 5 * 9.99},
         {"size_mb", 100 + i},
         {"screenshots", {fmt::format("https://127.0.0.1/s/{}.png", i)}}});
    games[record.id()] = record.json();
  }
  const double now = zorvex::epoch_seconds(std::chrono::system_clock::now());
  zorvex::write_json_atomic(home / "games_cache.json",
                            {{"games", games},
                             {"timestamp", now},
                             {"version", std::string(zorvex::VERSION)},
                             {"count", GAMES}});

  zorvex::Database db(home / "launcher.db");
  const auto saved = std::chrono::system_clock::now();
  db.set_setting("auth_token",
                 nlohmann::ordered_json{{"username", "kosmonauta"},
                                        {"token", "bench-token-0123456789"},
                                        {"userId", 1},
                                        {"saved_at", zorvex::iso_local(saved)},
                                        {"expires_at", zorvex::iso_local(saved + std::chrono::hours(5))}}
                     .dump());
  return bin / "startup_bench";
}

Run run_child(const fs::path& program, const std::vector<std::string>& args, const fs::path& home) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);

  std::vector<std::string> env_text = {"HOME=" + home.string()};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("HOME=", 0) != 0) env_text.emplace_back(*e);
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_text = {program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0)
    std::exit(1);
  close(out[1]);
  Run run;
  FILE* output = fdopen(out[0], "r");
  char line[4096];
  while (std::fgets(line, sizeof line, output) != nullptr) {
    const std::string_view text(line);
    if (text.rfind(PAINTED, 0) == 0)
      run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    else if (text.rfind(RSS, 0) == 0)
      run.rss_kib = std::strtol(line + std::strlen(RSS), nullptr, 10);
  }
  std::fclose(output);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (run.ms == 0) {
    std::fprintf(stderr, "%s ended without painting\n", args.front().c_str());
    std::exit(1);
  }
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int run_driver(int rounds) {
  const fs::path root = fs::temp_directory_path() / fmt::format("zorvex-startup-bench-{}", getpid());
  const fs::path program = prepare(root);
  const fs::path home = root / "home";

  std::vector<double> minimal, launcher, ratios;
  std::optional<long> rss;
  for (int round = 0; round < rounds; ++round) {
    const double bare = run_child(program, {"--minimal"}, home).ms;
    const bool last = round == rounds - 1;
    const Run full = run_child(program, {last ? "--launcher-memory" : "--launcher"}, home);
    minimal.push_back(bare);
    launcher.push_back(full.ms);
    ratios.push_back(full.ms / bare);
    if (full.rss_kib) rss = full.rss_kib;
  }
  fs::remove_all(root);

  fmt::print("rounds: {} (alternating), catalogue: {} games on disk, server unreachable\n",
             rounds, GAMES);
  fmt::print("minimal Qt window, first paint:      median {:.1f} ms\n", median(minimal));
  fmt::print("launcher main interface, first paint: median {:.1f} ms\n", median(launcher));
  fmt::print("ratio launcher/minimal (median of paired rounds): {:.2f}x (goal <= {:.0f}x)\n",
             median(ratios), TIME_GOAL);
  if (rss)
    fmt::print("idle main window RSS: {:.1f} MiB (goal < {:.0f} MiB)\n", *rss / 1024.0,
               MEMORY_GOAL_MIB);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--minimal") return run_minimal_child(argc, argv);
  if (mode == "--launcher") return run_launcher_child(argc, argv, false);
  if (mode == "--launcher-memory") return run_launcher_child(argc, argv, true);
  return run_driver(argc > 1 ? std::max(1, std::atoi(argv[1])) : 10);
}
