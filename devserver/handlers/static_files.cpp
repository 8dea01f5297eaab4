#include "server/handler_files.h"
#include "server/json_reply.h"
#include "server/path_match.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace zorvex::devserver {
namespace {

constexpr std::size_t PIECE_BYTES = 64 * 1024;
// With a rate limit, pieces are cut so that one wait lasts about this long at most.
constexpr auto THROTTLE_STEP = std::chrono::milliseconds(100);

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// httplib has parsed the Range header into req.ranges (a syntax error was answered 416 before
// any handler ran). One range is served; several are answered with the whole file, as RFC 9110
// allows. Empty optional: the range lies outside the file.
std::optional<ByteRange> requested_range(const httplib::Request& req, std::uint64_t size) {
  if (req.ranges.size() != 1) return ByteRange{0, size};
  const auto [first, last] = req.ranges.front();
  if (first < 0) {  // "bytes=-N": the last N bytes
    if (last <= 0 || size == 0) return std::nullopt;
    const std::uint64_t tail = std::min<std::uint64_t>(static_cast<std::uint64_t>(last), size);
    return ByteRange{size - tail, tail};
  }
  const auto start = static_cast<std::uint64_t>(first);
  if (start >= size) return std::nullopt;
  const std::uint64_t end =
      last < 0 ? size - 1 : std::min<std::uint64_t>(static_cast<std::uint64_t>(last), size - 1);
  if (end < start) return std::nullopt;
  return ByteRange{start, end - start + 1};
}

// Keeps one response under `bytes_per_second` by waiting before each piece.
class Throttle {
 public:
  explicit Throttle(std::uint64_t bytes_per_second) : rate_(bytes_per_second) {}

  std::size_t piece_size() const {
    if (rate_ == 0) return PIECE_BYTES;
    const auto step = static_cast<std::uint64_t>(rate_ * THROTTLE_STEP.count() / 1000);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(step, 1, PIECE_BYTES));
  }
  void before_sending(std::size_t bytes) {
    if (rate_ == 0) return;
    if (sent_ == 0) start_ = std::chrono::steady_clock::now();
    sent_ += bytes;
    std::this_thread::sleep_until(start_ + std::chrono::microseconds(sent_ * 1000000 / rate_));
  }

 private:
  std::uint64_t rate_;
  std::uint64_t sent_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Streams [range.first, range.first + range.length) of the file without holding it in memory.
void stream_file(httplib::Response& res, const ServedFile& file, ByteRange range,
                 std::uint64_t rate_bytes, const std::atomic<bool>& stopping) {
  auto in = std::make_shared<std::ifstream>(file.path, std::ios::binary);
  if (!*in) return reply_error(res, 404, "Nie znaleziono pliku");
  auto throttle = std::make_shared<Throttle>(rate_bytes);
  auto buffer = std::make_shared<std::vector<char>>(throttle->piece_size());
  res.set_content_provider(
      static_cast<std::size_t>(range.length), file.content_type,
      [in, throttle, buffer, range, &stopping](std::size_t offset, std::size_t length,
                                               httplib::DataSink& sink) {
        if (stopping) return false;
        const std::size_t n = std::min(length, buffer->size());
        in->seekg(static_cast<std::streamoff>(range.first + offset));
        in->read(buffer->data(), static_cast<std::streamsize>(n));
        if (in->gcount() != static_cast<std::streamsize>(n)) return false;
        throttle->before_sending(n);
        return sink.write(buffer->data(), n);
      });
}

struct ServeRules {
  bool honour_range = true;
  std::uint64_t rate_bytes = 0;  // 0: no limit
};

void serve(const httplib::Request& req, httplib::Response& res, const std::optional<ServedFile>& file,
           ServeRules rules, const std::atomic<bool>& stopping) {
  if (!file) return reply_error(res, 404, "Nie znaleziono pliku");
  // httplib would cut the body to the requested range by itself, and gets ranges that reach past
  // the end wrong; ranges are answered here, so its parsed copy is cleared. The request object is
  // httplib's own, not a constant.
  const bool ranged = rules.honour_range && !req.ranges.empty();
  const auto range = ranged ? requested_range(req, file->size) : ByteRange{0, file->size};
  const_cast<httplib::Request&>(req).ranges.clear();
  if (!range) {
    res.set_header("Content-Range", "bytes */" + std::to_string(file->size));
    return reply_error(res, 416, "Zakres poza rozmiarem pliku");
  }
  res.set_header("Accept-Ranges", rules.honour_range ? "bytes" : "none");
  if (ranged) {
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                        std::to_string(range->first + range->length - 1) + "/" +
                                        std::to_string(file->size));
  } else {
    res.status = 200;
  }
  stream_file(res, *file, *range, rules.rate_bytes, stopping);
}

}  // namespace

void register_static_files(ServerContext& context) {
  context.routes.Get(R"(/files/games/.+)", [&context](const httplib::Request& req,
                                                      httplib::Response& res) {
    const auto name = match_path(req, {"files", "games", "{}"});
    serve(req, res, name ? context.content.archive(name->front()) : std::nullopt,
          {!context.options.no_range, context.options.rate_limit_kib * 1024}, context.stopping);
  });
  context.routes.Get(R"(/files/screenshots/.+)", [&context](const httplib::Request& req,
                                                            httplib::Response& res) {
    const auto name = match_path(req, {"files", "screenshots", "{}"});
    serve(req, res, name ? context.content.screenshot(name->front()) : std::nullopt, {},
          context.stopping);
  });
}

}  // namespace zorvex::devserver
