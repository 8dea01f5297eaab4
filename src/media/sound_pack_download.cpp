/*
 * Fetches a zip archive over HTTP into a temporary file and hands that file to the extractor. The
 * HTTP client drives the transfer through callbacks: the head callback opens the file, the body
 * callback feeds the writer, which gathers pieces into full chunks, and finish() writes the
 * remainder. Disk and network failures are kept apart, so that run() can print a different warning
 * for them. The file is closed before unpacking starts and removed once unpacking has succeeded.
 */
#include "media/sound_pack_download.h"

#include "core/console.h"
#include "media/sound_pack_extractor.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

namespace zorvex {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Gives 0 for a missing header and also for one that is not a number or overflows; PackWriter
// takes 0 as an unknown size and prints no progress.
std::uint64_t content_length(const net::Response& head) {
  const auto value = head.headers.get("Content-Length");
  if (!value) return 0;
  try {
    return std::stoull(*value);
  } catch (const std::exception&) {
    return 0;
  }
}

// Writes what arrives in CHUNK_SIZE pieces and reports each; an error text when it could not.
class PackWriter {
 public:
  // Opens the file once an answer is known to come.
  bool begin(const std::filesystem::path& file, std::uint64_t total) {
    // Mode "wb" empties a file left behind by an earlier failed run.
    file_.reset(std::fopen(file.c_str(), "wb"));
    buffer_.reserve(SoundPackDownload::CHUNK_SIZE);
    total_ = total;
    return file_ != nullptr;
  }

  // With an empty buffer, a piece of 10000 bytes gives one write of 8192 and leaves 1808 waiting
  // for the next piece or for finish().
  bool add(std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t take = std::min(piece.size(), SoundPackDownload::CHUNK_SIZE - buffer_.size());
      buffer_.append(piece.substr(0, take));
      piece.remove_prefix(take);
      if (buffer_.size() == SoundPackDownload::CHUNK_SIZE && !write_chunk()) return false;
    }
    return true;
  }

  // With no file open there is nothing to complete: either no good answer came, or begin() failed
  // and the caller already knows. The flush brings out a late disk error, which the closer would
  // lose because it drops the result of fclose.
  bool finish() {
    if (!file_) return true;
    const bool ok = buffer_.empty() || write_chunk();
    if (progress_shown_) console::line("");
    return ok && std::fflush(file_.get()) == 0;
  }

 private:
  bool write_chunk() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) return false;
    downloaded_ += buffer_.size();
    buffer_.clear();
    // For a body of 20000 bytes the line shows 41.0%, then 81.9%, then 100.0% from the last short
    // chunk.
    if (total_ > 0) {
      console::partial_line(sound_progress_text(downloaded_, total_));
      progress_shown_ = true;
    }
    return true;
  }

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string buffer_;
  std::uint64_t total_ = 0;
  std::uint64_t downloaded_ = 0;
  bool progress_shown_ = false;
};

struct TransferFailure {
  bool network = true;  // else the disk refused the file
  std::string text;
};

// What stopped the transfer; nothing when the whole body is in the file.
std::optional<TransferFailure> transfer(net::HttpClient& http, const SoundPackDownload::Place& place,
                                    std::function<bool()> keep_going) {
  PackWriter writer;
  const std::string write_error = fmt::format("{}: nie można zapisać pliku", place.temp_file.string());
  net::Request request = net::Request::get(place.url);
  request.connect_timeout = SoundPackDownload::TIMEOUT;
  request.read_timeout = SoundPackDownload::TIMEOUT;
  request.deadline = std::chrono::milliseconds(0);
  bool write_failed = false;
  request.on_head = [&](const net::Response& head) {
    // Refusing before begin() leaves an existing file untouched when the server answers with an
    // error status.
    if (head.status < 200 || head.status >= 300) return false;
    write_failed = !writer.begin(place.temp_file, content_length(head));
    return !write_failed;
  };
  request.on_body = [&](std::string_view piece) {
    write_failed = !writer.add(piece);
    return !write_failed;
  };
  request.keep_going = std::move(keep_going);
  const net::Response response = http.send(request);
  const bool finished = writer.finish();
  // Tested before the response, so that a full disk is not reported as a missing connection.
  if (write_failed || !finished) return TransferFailure{false, write_error};
  if (response.status != 0 && (response.status < 200 || response.status >= 300))
    return TransferFailure{true, fmt::format("HTTP {}", response.status)};
  if (!response.answered())
    return TransferFailure{true, response.error.empty() ? "brak odpowiedzi" : response.error};
  return std::nullopt;
}

}  // namespace

std::string sound_progress_text(std::uint64_t downloaded, std::uint64_t total) {
  // Without the test for zero, 0 / 0 would print as "nan".
  const double percent = total > 0 ? static_cast<double>(downloaded) * 100.0 / static_cast<double>(total) : 0.0;
  return fmt::format("   \r   Postęp: {:.1f}% ({:.0f} KB / {:.0f} KB)", percent,
                     static_cast<double>(downloaded) / 1024.0, static_cast<double>(total) / 1024.0);
}

bool SoundPackDownload::run(net::HttpClient& http, const Place& place,
                            std::function<bool()> keep_going) {
  console::line("   📥 Pobieranie dźwięków z serwera...");
  if (auto failure = transfer(http, place, std::move(keep_going))) {
    if (failure->network)
      console::print("⚠️ Błąd pobierania dźwięków (brak internetu?): {}", failure->text);
    else
      console::print("⚠️ Błąd podczas pobierania lub rozpakowywania dźwięków: {}", failure->text);
    return false;
  }
  console::line("   📦 Rozpakowywanie dźwięków...");
  const SoundPackExtraction extraction = SoundPackExtractor::extract(place.temp_file, place.sounds_dir);
  switch (extraction.outcome) {
    case SoundPackExtraction::Outcome::NotZip:
      console::line("⚠️ Błąd: Pobrany plik nie jest prawidłowym archiwum ZIP");
      return false;
    case SoundPackExtraction::Outcome::Failed:
      console::print("⚠️ Błąd podczas pobierania lub rozpakowywania dźwięków: {}", extraction.error);
      return false;
    case SoundPackExtraction::Outcome::Extracted:
      break;
  }
  // The overload with an error code does not throw: a file that cannot be deleted does not undo a
  // successful install.
  std::error_code ignored;
  std::filesystem::remove(place.temp_file, ignored);
  console::line("✅ Efekty dźwiękowe zostały pomyślnie pobrane i zainstalowane.");
  return true;
}

}  // namespace zorvex
