// Runs the download manager's steps one at a time, so run-bench can time each against a reference
// tool, or one whole job (transfer, digest, extraction) to report its peak memory.
//
//   zorvex-bench-download transfer URL ARCHIVE [CA_FILE]
//   zorvex-bench-download md5 ARCHIVE EXPECTED_MD5
//   zorvex-bench-download extract ARCHIVE FOLDER
//   zorvex-bench-download job URL EXPECTED_MD5 WORK_FOLDER [CA_FILE]
//   zorvex-bench-download limit URL MB_PER_S JOBS SECONDS WORK_FOLDER [CA_FILE]
//
// `limit` runs JOBS transfers of URL at once under one speed limit for SECONDS and prints the
// rate they reached together; it fails when that is more than 10 % above the limit (or, with
// a server fast enough, more than 10 % below it). A large archive of the stand-in server
// (Games/ of the demo content) keeps the transfers busy for the whole time.
#include "install/download_manager.h"
#include "net/http_client.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

int limited(const std::string& url, double limit_mb, int jobs, int seconds,
            const std::filesystem::path& work) {
  auto manager = manager_in(work / "home");
  manager->set_speed_limit_mb(limit_mb);
  std::vector<std::unique_ptr<DownloadJob>> running;
  std::vector<std::thread> threads;
  const auto archive = [&](int i) { return work / fmt::format("limited-{}.zip", i); };
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < jobs; ++i) {
    running.push_back(std::make_unique<DownloadJob>());
    running.back()->game = bench_game("");
    std::filesystem::remove(archive(i));
    threads.emplace_back([&manager, &url, job = running.back().get(), file = archive(i)] {
      manager->_download_with_resume(*job, url, file);
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (auto& job : running) job->cancelled = true;
  for (auto& thread : threads) thread.join();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::uintmax_t bytes = 0;
  for (int i = 0; i < jobs; ++i) {
    std::error_code missing;
    const auto size = std::filesystem::file_size(archive(i), missing);
    if (!missing) bytes += size;
    std::filesystem::remove(archive(i), missing);
  }
  const double rate = static_cast<double>(bytes) / BYTES_PER_MB / elapsed;
  const bool within = rate <= limit_mb * 1.1 && rate >= limit_mb * 0.9;
  fmt::print("limit_mb_s={} jobs={} seconds={:.1f} measured_mb_s={:.2f} within_10_percent={}\n",
             limit_mb, jobs, elapsed, rate, within ? "yes" : "no");
  return within ? 0 : 1;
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
  if (command == "limit" && argc >= 7) {
    if (argc > 7) net::set_ca_bundle(arg(7));
    return limited(arg(2), std::stod(arg(3)), std::stoi(arg(4)), std::stoi(arg(5)), arg(6));
  }
  std::cerr << "usage: zorvex-bench-download transfer URL ARCHIVE [CA] | md5 ARCHIVE MD5 | "
               "extract ARCHIVE FOLDER | job URL MD5 WORK [CA] | "
               "limit URL MB_PER_S JOBS SECONDS WORK [CA]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
