#include "install/archive_transfer.h"

#include "core/console.h"
#include "net/failure_text.h"
#include "install/archive_file_writer.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <system_error>

namespace zorvex {
namespace {

constexpr double MIB = 1048576.0;

std::optional<std::int64_t> parse_count(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The complete length after the last "/" of a Content-Range value ("bytes 0-99/1000").
std::optional<std::int64_t> range_total(const std::optional<std::string>& content_range) {
  if (!content_range) return std::nullopt;
  const auto slash = content_range->rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return parse_count(std::string_view(*content_range).substr(slash + 1));
}

// Where the range of a Content-Range value starts ("bytes 100-999/1000" starts at 100).
std::optional<std::int64_t> range_start(const std::string& content_range) {
  std::string_view value = content_range;
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  return parse_count(value.substr(0, value.find('-')));
}

bool is_success(long status) { return status >= 200 && status < 300; }

// Whether asking again may get another answer: from a server that is down or busy, or that
// found the request too slow...
bool status_may_change(long status) { return status >= 500 || status == 408 || status == 429; }

// ...or over a connection that broke or went silent.
bool connection_may_recover(const net::Response& response) {
  switch (response.transport) {
    case net::FailureKind::ConnectTimeout:
    case net::FailureKind::ReadTimeout:
    case net::FailureKind::Connection:
      return true;
    default:
      return false;
  }
}

std::int64_t size_of(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

// The user's words for a failed exchange, with libcurl's own description after them for the
// attempt's console line.
TransferOutcome failed_exchange(const net::Response& response) {
  return {TransferEnd::Failed, net::failure_text(response), !connection_may_recover(response),
          response.error};
}

std::chrono::milliseconds backoff_wait(int base, int attempt) {
  std::chrono::milliseconds wait{1000};
  for (int i = 0; i < attempt; ++i) wait *= base;
  return wait;
}

}  // namespace

ArchiveTransfer::ArchiveTransfer(net::HttpClient& client, Clock& clock, TransferSettings settings,
                                 TransferHooks hooks)
    : client_(client), clock_(clock), settings_(settings), hooks_(std::move(hooks)) {}

TransferOutcome ArchiveTransfer::download_with_resume(const std::string& url,
                                                      const std::filesystem::path& archive,
                                                      const std::string& name) {
  std::int64_t resume_pos = 0;
  std::error_code ec;
  if (std::filesystem::exists(archive, ec)) {
    resume_pos = size_of(archive);
    console::print("📄 Wznawiam pobieranie z {:.1f} MB", resume_pos / MIB);
  }

  const std::int64_t expected = query_size(url);
  if (expected > 0 && resume_pos >= expected) {
    console::print("✅ Plik już istnieje ({} / {} B)", resume_pos, expected);
    return {TransferEnd::Complete, {}, false, {}};
  }
  // Only what is still to come counts: a resumed archive already holds the rest. The partial
  // archive stays for a later try once room is made.
  if (expected > 0) {
    const auto remaining = static_cast<std::uint64_t>(expected - resume_pos);
    const auto free = hooks_.free_space(archive.parent_path());
    if (free && *free < remaining) {
      const std::string text = shortfall_text(remaining, *free);
      console::print("❌ Za mało miejsca na pobranie {}: {}", name, text);
      return {TransferEnd::Failed, fmt::format("Pobieranie nie powiodło się: {}", text), true, {}};
    }
  }

  std::string last_error;
  for (int attempt = 0; attempt < settings_.max_retries; ++attempt) {
    if (hooks_.should_stop()) return {TransferEnd::Stopped, {}, false, {}};
    TransferOutcome outcome = download_stream(url, archive, resume_pos, expected, name);
    if (outcome.end != TransferEnd::Failed) return outcome;

    console::print("⚠️ Błąd {}/{}: {}{}", attempt + 1, settings_.max_retries, outcome.error,
                   outcome.detail.empty() ? "" : " (" + outcome.detail + ")");
    if (outcome.permanent)
      return {TransferEnd::Failed, fmt::format("Pobieranie nie powiodło się: {}", outcome.error),
              true, {}};
    last_error = std::move(outcome.error);
    if (attempt + 1 < settings_.max_retries) {
      clock_.sleep_for_unless(backoff_wait(settings_.retry_backoff, attempt), hooks_.should_stop);
      if (std::filesystem::exists(archive, ec)) resume_pos = size_of(archive);
    }
  }
  return {TransferEnd::Failed, fmt::format("Pobieranie nie powiodło się po {} próbach: {}",
                                           settings_.max_retries, last_error),
          false, {}};
}

std::int64_t ArchiveTransfer::query_size(const std::string& url) {
  bool stopped = false;
  net::Request request = request_for(url, stopped);
  request.method = net::Method::Head;
  const net::Response response = client_.send(request);
  if (!response.ok()) return 0;
  const auto length = response.headers.get("Content-Length");
  return length ? parse_count(*length).value_or(0) : 0;
}

net::Request ArchiveTransfer::request_for(const std::string& url, bool& stopped) const {
  net::Request request = net::Request::get(url);
  request.with_timeouts(settings_.connect_timeout, settings_.read_timeout);
  request.keep_going = [this, &stopped] {
    if (hooks_.should_stop()) stopped = true;
    return !stopped;
  };
  return request;
}

TransferOutcome ArchiveTransfer::download_stream(const std::string& url,
                                                 const std::filesystem::path& archive,
                                                 std::int64_t& resume_pos, std::int64_t expected,
                                                 const std::string& name) {
  for (;;) {
    const bool ranged = resume_pos > 0;
    bool stopped = false;
    bool restart = false;
    long status = 0;
    std::optional<std::int64_t> refused_total;
    std::optional<TransferMeter> meter;
    // The record moves per block; the progress follows what has arrived, so that a slow or
    // limited transfer shows it long before a whole 8 MiB block is in.
    std::int64_t arrived = resume_pos;
    ArchiveFileWriter writer(settings_.block_size,
                             [&](std::int64_t downloaded) { hooks_.on_written(downloaded); });

    net::Request request = request_for(url, stopped);
    request.deadline = {};  // an archive may take hours; the read time-out watches for silence
    if (ranged) request.headers.set("Range", fmt::format("bytes={}-", resume_pos));
    request.on_head = [&](const net::Response& head) {
      status = head.status;
      const auto content_range = head.headers.get("Content-Range");
      if (!is_success(status)) {
        refused_total = range_total(content_range);
        return false;
      }
      // Appended anywhere but at the file's end, the bytes would make a corrupt archive.
      if (ranged && (!content_range || range_start(*content_range) != resume_pos)) {
        restart = true;
        return false;
      }
      const std::int64_t total = range_total(content_range).value_or(expected);
      hooks_.on_start(total, resume_pos);
      meter.emplace(clock_, settings_.progress_interval, total, resume_pos);
      return writer.open(archive, ranged);
    };
    request.on_body = [&](std::string_view piece) {
      hooks_.on_received(piece.size());
      if (hooks_.should_stop()) stopped = true;
      if (stopped || !writer.add(piece)) return false;
      arrived += static_cast<std::int64_t>(piece.size());
      if (auto report = meter->after_arrival(arrived)) hooks_.on_progress(*report);
      return true;
    };
    const net::Response response = client_.send(request);
    // What arrived before a broken connection is kept: the next attempt resumes after it.
    if (writer.is_open()) writer.flush();

    if (stopped) {
      console::print("❌ Anulowano: {}", name);
      return {TransferEnd::Stopped, {}, false, {}};
    }
    if (!writer.error().empty()) return {TransferEnd::WriteFailed, writer.error(), false, {}};
    if (status != 0 && !is_success(status)) {
      // The file already holds everything: a server that could not answer the size query tells
      // the complete length here.
      if (status == 416 && ranged && refused_total == resume_pos) {
        console::print("✅ Plik już istnieje ({} / {} B)", resume_pos, *refused_total);
        return {TransferEnd::Complete, {}, false, {}};
      }
      return {TransferEnd::Failed, fmt::format("błąd HTTP {}", status), !status_may_change(status),
              {}};
    }
    if (restart) {
      console::print("⚠️ Serwer nie wspiera resume - pobieram od nowa");
      resume_pos = 0;
      std::error_code ignored;
      std::filesystem::remove(archive, ignored);
      continue;
    }
    if (!response.answered()) return failed_exchange(response);
    return {TransferEnd::Complete, {}, false, {}};
  }
}

}  // namespace zorvex
