/*
 * Holds the start-up steps: reading the deployment settings, creating the data folders, choosing a
 * CA bundle and probing the API on a thread. load_deployment must come first, since the bundle
 * path and the API address are both read through deployment().
 */
#include "app/startup.h"

#include "core/console.h"
#include "core/deployment.h"
#include "core/version.h"
#include "net/http_client.h"

#include <array>
#include <system_error>

namespace zorvex::startup {
namespace {

using namespace std::chrono_literals;

constexpr auto HEALTH_PROBE_TIMEOUT = 5s;

// Where Debian-family and Red Hat-family systems keep their bundle of trusted roots.
constexpr std::array SYSTEM_CA_BUNDLES = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/cert.pem",
};

std::string locate_ca_bundle() {
  std::error_code ec;
  // A configured bundle wins only if it is an existing file; otherwise the first system path that
  // exists is taken. The error_code overload turns a failed lookup into false instead of an
  // exception.
  if (const std::string& configured = deployment().ca_bundle;
      !configured.empty() && std::filesystem::is_regular_file(configured, ec))
    return configured;
  for (const char* candidate : SYSTEM_CA_BUNDLES)
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  return {};
}

void probe_health() {
  net::ClientOptions options;
  options.default_headers.set("User-Agent", std::string(USER_AGENT));
  net::HttpClient client(std::move(options));
  const auto response = client.send(net::Request::get(deployment().api_url + "/health")
                                        .with_timeouts(HEALTH_PROBE_TIMEOUT, HEALTH_PROBE_TIMEOUT));
  // The status is looked at only once a reply has arrived. The outcome is just printed; nothing
  // else depends on it.
  if (!response.answered()) {
    console::print("⚠️ Brak połączenia z API: {}", response.error);
    console::line("Launcher działa w trybie offline z cache");
  } else if (response.status == 200) {
    console::line("✅ Połączenie z API działa");
  } else {
    console::print("⚠️ API odpowiedziało z kodem: {}", response.status);
  }
}

}  // namespace

void load_deployment() {
  set_deployment(load_deployment_settings(executable_directory() / DEPLOYMENT_FILE_NAME));
}

void create_data_folders(const Paths& paths) {
  for (const auto& folder : {paths.home, paths.cache_dir, paths.downloads_dir, paths.games_dir}) {
    std::error_code ec;
    // A folder that already exists is no error, and a failure is reported without stopping the
    // loop, so the other folders are still tried.
    std::filesystem::create_directories(folder, ec);
    if (ec) console::print("Błąd tworzenia katalogu {}: {}", folder.string(), ec.message());
  }
}

bool use_ca_bundle() {
  const std::string bundle = locate_ca_bundle();
  if (!bundle.empty()) net::set_ca_bundle(bundle);
  return !bundle.empty();
}

std::jthread fix_ssl_for_exe() {
  // The launcher always runs as a built executable; its folder holds the deployment file.
  const auto folder = executable_directory();
  std::error_code ec;
  // Relative paths now resolve against the executable's folder, wherever the launcher was started
  // from.
  std::filesystem::current_path(folder, ec);
  console::print("📁 Uruchomiono jako EXE, ścieżka: {}", folder.string());

  // The bundle is set before the thread starts, so the probe's client is created after it.
  if (use_ca_bundle()) console::line("✅ Certyfikaty SSL skonfigurowane");
  // A jthread joins when destroyed, so the caller has to keep the result: dropping it at once
  // would block until the probe ends.
  return std::jthread([place = console::Place()]() mutable { place.fill(probe_health); });
}

}  // namespace zorvex::startup
