// Runs the download manager's steps one at a time, so run-bench can time each against a reference
// tool, or one whole job (transfer, digest, extraction) to report its peak memory.
//
//   zorvex-bench-download transfer URL ARCHIVE [CA_FILE]
//   zorvex-bench-download md5 ARCHIVE EXPECTED_MD5
//   zorvex-bench-download extract ARCHIVE FOLDER
//   zorvex-bench-download job URL EXPECTED_MD5 WORK_FOLDER [CA_FILE]
#include "install/download_manager.h"
#include "net/http_client.h"

#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace zorvex;

// A field of /proc/self/status in KiB (VmRSS now, VmHWM the peak so far).
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

std::unique_ptr<DownloadManager> manager_in(const std::filesystem::path& home) {
  DownloadManager::Options options;
  options.paths = Paths::under(home);
  std::filesystem::create_directories(home);
  return std::make_unique<DownloadManager>(options);
}

GamePtr bench_game(const std::string& md5) {
  return std::make_shared<const GameRecord>(
      GameRecord::normalised({{"id", "bench"}, {"name", "Bench"}, {"md5", md5}}));
}

int transfer(DownloadManager& manager, const std::string& url,
             const std::filesystem::path& archive) {
  DownloadJob job;
  job.game = bench_game("");
  std::filesystem::remove(archive);
  const TransferOutcome outcome = manager._download_with_resume(job, url, archive);
  if (outcome.end != TransferEnd::Complete) {
    std::cerr << "transfer failed: " << outcome.error << "\n";
    return 1;
  }
  return 0;
}

int md5(DownloadManager& manager, const std::filesystem::path& archive,
        const std::string& expected) {
  return manager._verify_checksum(archive, *bench_game(expected)) ? 0 : 1;
}

int extract(DownloadManager& manager, const std::filesystem::path& archive,
            const std::filesystem::path& folder) {
  DownloadJob job;
  job.game = bench_game("");
  std::filesystem::create_directories(folder);
  const ExtractResult result = manager._extract_with_progress(job, archive, folder);
  if (!result.ok) std::cerr << "extraction failed: " << result.error << "\n";
  return result.ok ? 0 : 1;
}

int run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return std::string(i < argc ? argv[i] : ""); };
  const auto scratch_home = std::filesystem::temp_directory_path() / "zorvex-bench-home";

  if (command == "transfer" && argc >= 4) {
    if (argc > 4) net::set_ca_bundle(arg(4));
    return transfer(*manager_in(scratch_home), arg(2), arg(3));
  }
  if (command == "md5" && argc == 4) return md5(*manager_in(scratch_home), arg(2), arg(3));
  if (command == "extract" && argc == 4) return extract(*manager_in(scratch_home), arg(2), arg(3));
  if (command == "job" && argc >= 5) {
    if (argc > 5) net::set_ca_bundle(arg(5));
    const std::filesystem::path work = arg(4);
    auto manager = manager_in(work / "home");
    const long idle = status_kib("VmRSS");
    const std::filesystem::path archive = work / "job.zip";
    int failed = transfer(*manager, arg(2), archive);
    if (!failed) failed = md5(*manager, archive, arg(3));
    if (!failed) failed = extract(*manager, archive, work / "job-folder");
    fmt::print("rss_idle_kib={} rss_peak_kib={}\n", idle, status_kib("VmHWM"));
    return failed;
  }
  std::cerr << "usage: zorvex-bench-download transfer URL ARCHIVE [CA] | md5 ARCHIVE MD5 | "
               "extract ARCHIVE FOLDER | job URL MD5 WORK [CA]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
