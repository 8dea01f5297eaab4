/*
 * Turns command-line words into a ServerOptions, starting from the caller's defaults and
 * overwriting fields as options appear. The words are read left to right in one pass, and an
 * option that needs a value consumes the word after it. The first problem ends the pass with a
 * message and the usage text, and no options are handed back.
 */
#include "server/server_options.h"

#include <charconv>

namespace zorvex::devserver {
namespace {

// from_chars skips no spaces and takes no sign here, so " 80", "+80" and "-1" fail. It stops
// quietly at the first foreign character, which is why `end` is compared with the end of the text:
// "80x" stops at the x and is refused. A number too big for 64 bits comes back as an error in
// `ec`.
std::optional<std::uint64_t> whole_number(const std::string& text, std::uint64_t max) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > max)
    return std::nullopt;
  return value;
}

// Ties a flag to the ServerOptions field it fills, so another path option needs just one more row
// in the table.
struct PathOption {
  const char* flag;
  std::filesystem::path ServerOptions::*member;
};
constexpr PathOption PATH_OPTIONS[] = {
    {"--data", &ServerOptions::data_dir},
    {"--deployment-file", &ServerOptions::deployment_file},
    {"--demo-game", &ServerOptions::demo_program},
};

// The pointer refers to the static table and stays valid; nullptr means the flag takes no path.
const PathOption* path_option(const std::string& flag) {
  for (const PathOption& option : PATH_OPTIONS)
    if (flag == option.flag) return &option;
  return nullptr;
}

ParsedOptions failure(std::string message) {
  return ParsedOptions{std::nullopt, std::move(message) + "\n\n" + usage_text(), true};
}

}  // namespace

// Worked out on each call, not stored, so --data also moves the default file wherever it stands on
// the command line.
std::filesystem::path ServerOptions::deployment_path() const {
  return deployment_file.empty() ? data_dir / "zorvex-deployment.json" : deployment_file;
}

std::string usage_text() {
  return "Użycie: zorvex-devserver [opcje]\n"
         "  --data DIR              folder danych (domyślnie ./devserver-data)\n"
         "  --port N                port na 127.0.0.1 (domyślnie 47443; 0 = dowolny wolny)\n"
         "  --stream-port N         port strumieni radia, zwykłe HTTP (przy porcie 47443: 47480, inaczej dowolny)\n"
         "  --deployment-file PLIK  gdzie zapisać zorvex-deployment.json (domyślnie w folderze danych)\n"
         "  --demo-game PLIK        program gry demonstracyjnej wkładany do archiwów\n"
         "  --with-large            utwórz też duże archiwa (300 i 600 MiB)\n"
         "  --newer-build ID        oferuj nowszą wersję gry ID i jej aktualizację (można powtarzać)\n"
         "  --without-game ID       pomiń grę ID w katalogu (można powtarzać)\n"
         "  --no-range              archiwa zawsze w całości (bez obsługi Range)\n"
         "  --rate-limit KIB        ogranicz wysyłanie archiwów do KIB KiB/s\n"
         "  --health-503            /health odpowiada 503\n"
         "  --forecast-down         prognoza Open-Meteo odpowiada 503\n"
         "  --geocoding-empty       geokodowanie nie znajduje żadnego miejsca\n"
         "  --launcher-length TRYB  jak plik launchera podaje rozmiar: header, range, unknown\n"
         "  --help                  ta pomoc\n";
}

ParsedOptions parse_server_options(const std::vector<std::string>& args, ServerOptions options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves `i` on to the value so that the loop does not read it as an option. `arg` still refers
    // to the flag itself, which the messages below rely on.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // Help ends the pass at once: later words are not checked, but a mistake before it is reported
    // first.
    if (arg == "--help" || arg == "-h") return ParsedOptions{std::nullopt, usage_text(), false};
    if (arg == "--with-large") options.with_large = true;
    else if (arg == "--no-range") options.no_range = true;
    else if (arg == "--health-503") options.health_503 = true;
    else if (arg == "--forecast-down") options.forecast_down = true;
    else if (arg == "--geocoding-empty") options.geocoding_empty = true;
    else if (const PathOption* path_flag = path_option(arg)) {
      const auto path = value();
      if (!path || path->empty()) return failure("Brak ścieżki po " + arg);
      // `->` binds tighter than `.*`, so this picks the member from the table row and then applies
      // it to `options`.
      options.*path_flag->member = *path;
    } else if (arg == "--newer-build" || arg == "--without-game") {
      const auto id = value();
      // Each use adds to the list, whereas repeating a single-value option keeps the last value.
      if (!id || id->empty()) return failure("Brak identyfikatora gry po " + arg);
      (arg == "--newer-build" ? options.newer_builds : options.without_games).push_back(*id);
    } else if (arg == "--launcher-length") {
      const auto mode = value();
      if (!mode || (*mode != "header" && *mode != "range" && *mode != "unknown"))
        return failure("Nieprawidłowy tryb --launcher-length: " + mode.value_or(""));
      options.launcher_length = *mode;
    } else if (arg == "--port" || arg == "--stream-port") {
      const auto text = value();
      // 65535 is the highest TCP port. 0 passes and asks for any free port.
      const auto port = text ? whole_number(*text, 65535) : std::nullopt;
      if (!port) return failure("Nieprawidłowy port: " + text.value_or(""));
      if (arg == "--port")
        options.port = static_cast<int>(*port);
      else
        options.stream_port = static_cast<int>(*port);
    } else if (arg == "--rate-limit") {
      const auto text = value();
      // The cap of 2^30 KiB is 2^40 bytes, so converting to bytes still fits in 64 bits.
      const auto rate = text ? whole_number(*text, 1u << 30) : std::nullopt;
      // 0 is refused because in the field it stands for no limit, which is already the default.
      if (!rate || *rate == 0) return failure("Nieprawidłowy limit: " + text.value_or(""));
      options.rate_limit_kib = *rate;
    } else {
      return failure("Nieznana opcja: " + arg);
    }
  }
  return ParsedOptions{std::move(options), {}, false};
}

}  // namespace zorvex::devserver
