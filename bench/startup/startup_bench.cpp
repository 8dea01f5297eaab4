// Start-up time of the launcher: from process start to the first paint of the main interface,
// with a disk catalogue of each given size, a stored sign-in and a live stand-in server (or, with
// --offline, an unreachable one), against a minimal Qt program that shows one window. Rounds
// alternate which program goes first; per game count the medians are printed with the paired
// ratio, the ratio once the 100 ms the sign-in's show waits are taken out, and the resident
// memory of the idle main window once it has settled; then, per count, when each step of the
// launcher's start began (where its time goes).
//   startup_bench [--rounds N] [--offline] [games...]   (default 7 rounds, 1000 and 100000
//                                                        games; Xvfb or QT_QPA_PLATFORM=offscreen)
// The same executable is both programs: "--launcher" and "--minimal" are what it starts.
#include "app/layout/main_layout.h"
#include "app/program.h"
#include "app/session/session_flow.h"
#include "client/catalogue_disk_copy.h"
#include "app/zorvex_launcher.h"
#include "client/game_record.h"
#include "core/deployment.h"
#include "core/json_file.h"
#include "core/time_text.h"
#include "core/version.h"
#include "net/http_client.h"
#include "storage/database.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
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
#include <map>
#include <optional>
#include <thread>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double TIME_GOAL = 1.5;
// The main window shows this long after a stored sign-in is confirmed, by design.
constexpr double REQUIRED_WAIT_MS = zorvex::SessionFlow::SHOW_AFTER_SIGN_IN_MS;
// Memory is read once two samples this far apart differ by less than SETTLED_KIB, or at the end.
constexpr int RSS_SAMPLE_MS = 500;
constexpr long SETTLED_KIB = 512;
constexpr int RSS_GIVE_UP_MS = 15000;
constexpr const char* PAINTED = "@@painted";
constexpr const char* RSS = "@@rss_kib ";
constexpr const char* STEP = "@@step ";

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
    // A widget rendered while hidden is painted too, but nothing reaches the screen.
    if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isVisible() && counts_(static_cast<QWidget*>(watched))) {
      done_ = true;
      std::printf("%s\n", PAINTED);
      std::fflush(stdout);
      if (!report_memory_) {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
      } else {
        sampler_.setInterval(RSS_SAMPLE_MS);
        QObject::connect(&sampler_, &QTimer::timeout, [this] { sample(); });
        sampler_.start();
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Idle means the catalogue read, the first refreshes and the caches have all had their turn.
  void sample() {
    const long now = resident_kib();
    waited_ms_ += RSS_SAMPLE_MS;
    if ((last_kib_ > 0 && std::labs(now - last_kib_) < SETTLED_KIB) ||
        waited_ms_ >= RSS_GIVE_UP_MS) {
      sampler_.stop();
      std::printf("%s%ld\n", RSS, now);
      std::fflush(stdout);
      QCoreApplication::exit(0);
    }
    last_kib_ = now;
  }

  std::function<bool(QWidget*)> counts_;
  bool report_memory_;
  bool done_ = false;
  QTimer sampler_;
  long last_kib_ = 0;
  int waited_ms_ = 0;
};

// The driver notes when each step's line arrives: where the launcher's time goes.
void report_step(std::string_view name) {
  std::printf("%s%.*s\n", STEP, static_cast<int>(name.size()), name.data());
  std::fflush(stdout);
}

// Notes the main window's first show.
class FirstShow : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Show) {
      done_ = true;
      report_step("window_shown");
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

int run_launcher_child(int argc, char** argv, bool report_memory) {
  report_step("qapplication");
  QApplication app(argc, argv);
  std::unique_ptr<FirstPaint> watch;
  FirstShow shown;
  return zorvex::run_launcher(
      app, {.on_window =
                [&](zorvex::ZorvexLauncher& window) {
                  watch = std::make_unique<FirstPaint>(
                      [&window](QWidget* widget) {
                        const QWidget* layout = window.main_layout();
                        return layout != nullptr &&
                               (widget == layout || layout->isAncestorOf(widget));
                      },
                      report_memory);
                  app.installEventFilter(watch.get());
                  window.installEventFilter(&shown);
                },
            .on_step = report_step});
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
  // Each step of the launcher's start with the time its line arrived, in order.
  std::vector<std::pair<std::string, double>> steps;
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

// The stand-in server on a port of its own, writing the deployment file beside the program.
struct Server {
  pid_t pid = 0;
  std::string api_url;
  nlohmann::json token_record;
};

std::optional<Server> start_server(const fs::path& root, const fs::path& bin) {
#ifdef ZORVEX_DEVSERVER_PATH
  const fs::path deployment = bin / zorvex::DEPLOYMENT_FILE_NAME;
  std::vector<std::string> args = {ZORVEX_DEVSERVER_PATH, "--data", (root / "server").string(),
                                   "--port", "0", "--deployment-file", deployment.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Server server;
  const int spawned = posix_spawn(&server.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  nlohmann::json written;
  for (int i = 0; i < 600 && written.is_null(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(deployment);
    written = nlohmann::json::parse(in, nullptr, false);
    if (written.is_discarded() || !written.is_object()) written = nullptr;
  }
  if (written.is_null()) return std::nullopt;
  server.api_url = written.value("api_url", "");
  fs::path ca = written.value("ca_bundle", "");
  if (ca.is_relative()) ca = bin / ca;
  zorvex::net::set_ca_bundle(ca.string());
  zorvex::net::HttpClient http;
  for (int i = 0; i < 100; ++i) {
    const auto answer = http.send(zorvex::net::Request::post_json(
        server.api_url + "/api/auth/register",
        {{"username", "kosmonauta"}, {"password", "gwiazdy123"}}));
    const auto body = answer.json();
    if (answer.ok() && body && body->contains("token")) {
      const auto saved = std::chrono::system_clock::now();
      server.token_record = {{"username", "kosmonauta"},
                             {"token", (*body)["token"]},
                             {"userId", (*body)["userId"]},
                             {"saved_at", zorvex::iso_local(saved)},
                             {"expires_at", zorvex::iso_local(saved + std::chrono::hours(5))}};
      return server;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
#else
  (void)root;
  (void)bin;
#endif
  return std::nullopt;
}

// A copy of this program with the launcher's icon beside a deployment file (the server's, else
// one pointing at a port nobody listens on).
fs::path prepare_program(const fs::path& root, bool offline) {
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  fs::copy_file("/proc/self/exe", bin / "startup_bench");
  fs::permissions(bin / "startup_bench", fs::perms::owner_all);
  std::error_code no_icon;
  fs::copy_file(fs::path(ZORVEX_LAUNCHER_FOLDER) / "icon.png", bin / "icon.png", no_icon);
  if (offline)
    std::ofstream(bin / zorvex::DEPLOYMENT_FILE_NAME)
        << nlohmann::json{{"api_url", fmt::format("https://127.0.0.1:{}", closed_port())}}.dump();
  return bin / "startup_bench";
}

// A HOME with a fresh disk catalogue of `games` games and a stored sign-in.
fs::path prepare_home(const fs::path& root, int games, const nlohmann::json& token_record) {
  const fs::path home = root / fmt::format("home-{}", games);
  const fs::path launcher_home = home / "ZorvexLauncher";
  fs::create_directories(launcher_home);
  auto catalogue = std::make_shared<zorvex::Catalogue>();
  for (int i = 0; i < games; ++i)
    catalogue->put(std::make_shared<const zorvex::GameRecord>(zorvex::GameRecord::normalised(
        {{"id", fmt::format("game-{}", i)},
         {"name", fmt::format("Gra numer {}", i)},
         {"description", std::string(300, 'x')},
         {"developer", "Studio Zorvex"},
         {"price", i % 5 * 9.99},
         {"size_mb", 100 + i},
         {"screenshots", {fmt::format("https://127.0.0.1/s/{}.png", i)}}})));
  const double now = zorvex::epoch_seconds(std::chrono::system_clock::now());
  zorvex::write_text_atomic(launcher_home / "games_cache.json",
                            zorvex::catalogue_disk_copy_text(*catalogue, now));

  zorvex::Database db(launcher_home / "launcher.db");
  db.set_setting("auth_token", token_record.dump());
  // A saved city and no greeting: their questions would stand modal over the main window.
  db.set_setting("weather_city", "Tarnów");
  db.set_setting("show_greeting", "0");
  return home;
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
    const double now_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (text.rfind(PAINTED, 0) == 0)
      run.ms = now_ms;
    else if (text.rfind(STEP, 0) == 0)
      run.steps.emplace_back(std::string(text.substr(std::strlen(STEP), text.size() - std::strlen(STEP) - 1)), now_ms);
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

struct Row {
  int games = 0;
  double minimal_ms = 0;
  double launcher_ms = 0;
  double ratio = 0;
  double ratio_without_wait = 0;
  std::optional<long> rss_kib;
  // The launcher's steps by the median time their line arrived, earliest first.
  std::vector<std::pair<std::string, double>> steps;
};

std::vector<std::pair<std::string, double>> median_steps(const std::vector<Run>& runs) {
  std::vector<std::pair<std::string, double>> steps;
  std::map<std::string, std::vector<double>> times;
  for (const Run& run : runs)
    for (const auto& [name, ms] : run.steps) times[name].push_back(ms);
  for (const auto& [name, values] : times) steps.emplace_back(name, median(values));
  std::sort(steps.begin(), steps.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  return steps;
}

Row measure(const fs::path& program, const fs::path& home, int games, int rounds) {
  std::vector<double> minimal, launcher, ratios, ratios_without_wait;
  std::vector<Run> launcher_runs;
  std::optional<long> rss;
  for (int round = 0; round < rounds; ++round) {
    const bool last = round == rounds - 1;
    const std::vector<std::string> launcher_args = {last ? "--launcher-memory" : "--launcher"};
    // Which goes first alternates, so neither always meets a warm or a cold cache.
    Run bare, full;
    if (round % 2 == 0) {
      bare = run_child(program, {"--minimal"}, home);
      full = run_child(program, launcher_args, home);
    } else {
      full = run_child(program, launcher_args, home);
      bare = run_child(program, {"--minimal"}, home);
    }
    minimal.push_back(bare.ms);
    launcher.push_back(full.ms);
    ratios.push_back(full.ms / bare.ms);
    ratios_without_wait.push_back((full.ms - REQUIRED_WAIT_MS) / bare.ms);
    if (full.rss_kib) rss = full.rss_kib;
    launcher_runs.push_back(std::move(full));
  }
  return {games,       median(minimal), median(launcher), median(ratios), median(ratios_without_wait),
          rss,         median_steps(launcher_runs)};
}

int run_driver(int rounds, bool offline, std::vector<int> counts) {
  const fs::path root = fs::temp_directory_path() / fmt::format("zorvex-startup-bench-{}", getpid());
  const fs::path program = prepare_program(root, offline);
  std::optional<Server> server;
  nlohmann::json token_record;
  if (!offline) {
    server = start_server(root, program.parent_path());
    if (!server) {
      std::fprintf(stderr, "the stand-in server did not start (built without it?); try --offline\n");
      fs::remove_all(root);
      return 2;
    }
    token_record = server->token_record;
  } else {
    const auto saved = std::chrono::system_clock::now();
    token_record = {{"username", "kosmonauta"},
                    {"token", "bench-token-0123456789"},
                    {"userId", 1},
                    {"saved_at", zorvex::iso_local(saved)},
                    {"expires_at", zorvex::iso_local(saved + std::chrono::hours(5))}};
  }

  std::vector<Row> rows;
  for (const int games : counts)
    rows.push_back(measure(program, prepare_home(root, games, token_record), games, rounds));
  if (server) {
    kill(server->pid, SIGTERM);
    waitpid(server->pid, nullptr, 0);
  }
  fs::remove_all(root);

  fmt::print("{} rounds a count, alternating which program goes first; server {}\n", rounds,
             offline ? "unreachable" : "live (the stand-in server on loopback)");
  fmt::print("| games on disk | minimal Qt window | launcher main interface | launcher / minimal | "
             "(launcher - {:.0f} ms) / minimal | idle RSS |\n",
             REQUIRED_WAIT_MS);
  fmt::print("|---|---|---|---|---|---|\n");
  bool met = true;
  for (const Row& row : rows) {
    fmt::print("| {} | {:.1f} ms | {:.1f} ms | {:.2f}x | {:.2f}x | {} |\n", row.games,
               row.minimal_ms, row.launcher_ms, row.ratio, row.ratio_without_wait,
               row.rss_kib ? fmt::format("{:.1f} MiB", *row.rss_kib / 1024.0) : "-");
    met = met && row.ratio_without_wait <= TIME_GOAL;
  }
  for (const Row& row : rows) {
    fmt::print("\nwhere the launcher's time goes, {} games (median time each step began, from "
               "the process start):\n| step | begins | until the next |\n|---|---|---|\n",
               row.games);
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      const double next = i + 1 < row.steps.size() ? row.steps[i + 1].second : row.launcher_ms;
      fmt::print("| {} | {:.1f} ms | {:.1f} ms |\n", row.steps[i].first, row.steps[i].second,
                 next - row.steps[i].second);
    }
    fmt::print("| first paint | {:.1f} ms | |\n", row.launcher_ms);
  }
  fmt::print("\ngoal: launcher less the required {:.0f} ms at most {:.1f}x the minimal window: {}\n",
             REQUIRED_WAIT_MS, TIME_GOAL, met ? "met" : "NOT met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--minimal") return run_minimal_child(argc, argv);
  if (mode == "--launcher") return run_launcher_child(argc, argv, false);
  if (mode == "--launcher-memory") return run_launcher_child(argc, argv, true);
  int rounds = 7;
  bool offline = false;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--offline") offline = true;
    else counts.push_back(std::max(1, std::atoi(arg.c_str())));
  }
  if (counts.empty()) counts = {1000, 100000};
  return run_driver(rounds, offline, counts);
}
