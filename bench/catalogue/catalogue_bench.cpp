// Loads a 10 000-game disk copy the way the launcher does at start, against a bare JSON parse
// of the same file, alternating the two, and prints the median ratio.
#include "client/games_api.h"
#include "client/game_record.h"
#include "core/console.h"
#include "core/json_file.h"
#include "core/version.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int GAMES = 10000;
constexpr int ROUNDS = 15;

// Each entry goes through GameRecord::normalised before it is written, so the file holds the
// record's own JSON form, keyed by id, rather than the raw fields built here.
std::filesystem::path make_disk_copy(const std::filesystem::path& home) {
  nlohmann::ordered_json games = nlohmann::ordered_json::object();
  for (int i = 0; i < GAMES; ++i) {
    nlohmann::ordered_json entry = {
        {"id", fmt::format("game-{}", i)},
        {"name", fmt::format("Gra numer {} – Łódź edition", i)},
        {"description", std::string(400, 'x')},
        {"developer", "Studio Zorvex"},
        {"genre", i % 2 ? "RPG" : "Akcja"},
        {"price", i % 5 * 9.99},
        {"pegi", 3 + i % 16},
        {"size_mb", 100 + i},
        {"screenshots", {fmt::format("https://127.0.0.1/s/{}-1.png", i),
                         fmt::format("https://127.0.0.1/s/{}-2.png", i)}},
        {"checksum", "0123456789abcdef0123456789abcdef"},
    };
    games[entry["id"].get<std::string>()] = zorvex::GameRecord::normalised(entry).json();
  }
  // Wall-clock seconds since the epoch, because the steady clock used for timing has no meaning
  // once stored in a file.
  const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto path = home / "games_cache.json";
  zorvex::write_json_atomic(path, {{"games", games},
                                   {"timestamp", now},
                                   {"version", std::string(zorvex::VERSION)},
                                   {"count", GAMES}});
  return path;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes its values by copy, so sorting leaves the caller's round order alone. The list must not be
// empty; 15 values give index 7, the true middle, while an even count would give the upper of the
// two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  // The process id keeps the folders of simultaneous runs apart.
  const auto home = std::filesystem::temp_directory_path() / fmt::format("zorvex-catalogue-bench-{}", getpid());
  std::filesystem::create_directories(home);
  const auto file = make_disk_copy(home);
  zorvex::console::set_sink([](std::string_view) {});

  std::vector<double> parse_times, load_times, ratios;
  for (int round = 0; round < ROUNDS; ++round) {
    // The clock is read again only after the inner block closes, so this time covers reading,
    // parsing and freeing the text and the parsed tree.
    auto start = Clock::now();
    {
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const auto parsed = nlohmann::json::parse(text.str());
      // The four top-level keys are games, timestamp, version and count.
      if (parsed.size() != 4) return 1;
    }
    const double parse = seconds_since(start);

    start = Clock::now();
    {
      // Built and destroyed inside the block, so the destructor's time counts too, as it does for
      // the parse.
      zorvex::GamesAPI api({"https://127.0.0.1:1", home, &zorvex::real_clock(),
                            zorvex::GamesAPI::AUTO_REFRESH_PERIOD, zorvex::GamesAPI::READ_TIMEOUT, false});
      // A load that did not yield every game would make the ratio meaningless, so the run ends
      // with a failure.
      if (api.get_game_count() != GAMES) return 1;
    }
    const double load = seconds_since(start);
    parse_times.push_back(parse);
    load_times.push_back(load);
    // Dividing within a round lets a slowdown that hits both halves largely cancel: 30 ms against
    // 60 ms gives 2.0, and so does 45 against 90.
    ratios.push_back(load / parse);
  }
  zorvex::console::set_sink({});
  // The size is read from the file itself, so this must come before the folder is removed.
  fmt::print("disk copy: {} games, {:.1f} MiB\n", GAMES,
             std::filesystem::file_size(file) / 1048576.0);
  fmt::print("bare JSON parse (nlohmann::json): median {:.1f} ms\n", median(parse_times) * 1000);
  fmt::print("catalogue load:  median {:.1f} ms\n", median(load_times) * 1000);
  fmt::print("ratio load/parse (median of paired rounds): {:.2f}x (goal <= 3x)\n", median(ratios));
  std::filesystem::remove_all(home);
  return 0;
}
