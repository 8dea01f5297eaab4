/*
 * Performs one HTTP request over a libcurl handle that the caller owns. The constructor puts the
 * options on the handle. run() clears the attempt's state, performs the exchange and turns the
 * outcome into a Response. Meanwhile libcurl calls the static callbacks, which get the Transfer
 * back through their data pointer: header lines fill response_.headers, the first body piece
 * delivers the head, and body bytes go to on_body or into response_.body. A callback stops the
 * exchange through its return value and leaves the reason in a flag, and run() reads those flags
 * before it trusts libcurl's own code.
 */
#include "net/transfer.h"

#include "core/text.h"
#include "net/header_line.h"
#include "net/transfer_failure.h"

#include <fmt/format.h>

#include <optional>

#include <strings.h>

namespace zorvex::net {
namespace {

constexpr long MAX_REDIRECTS = 10;
// Streamed bodies are large: libcurl's biggest receive buffer means fewer, larger pieces.
constexpr long STREAM_BUFFER_SIZE = CURL_MAX_READ_SIZE;
constexpr const char* ALLOWED_PROTOCOLS = "http,https";

// What requests without a User-Agent of their own introduce themselves as.
const std::string& default_user_agent() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together.
  static const std::string agent = std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

bool breaks_header_line(std::string_view text) {
  // The length 3 is spelled out because a view made from the bare literal would end at the NUL and
  // look for CR and LF only.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The statuses libcurl follows.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Compared member by member, so both sides must be in the same form; origin_of() lowers scheme and
// host and fills in the port.
struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

// The origin of `location` read against `base`; nothing when it is not an http or https address
// (libcurl's own protocol limits refuse those).
std::optional<Origin> origin_of(const char* base, const std::string& location) {
  // Setting `location` on a handle that already holds `base` resolves it as a relative reference:
  // "/next" keeps the base's scheme, host and port. With a null base, `location` must be a full
  // address.
  CURLU* url = curl_url();
  if (!url) return std::nullopt;
  std::optional<Origin> origin;
  const auto part = [&](CURLUPart which, unsigned flags) {
    char* text = nullptr;
    std::string value;
    // The text is copied before libcurl's own string is freed; a part that cannot be read comes
    // back empty.
    if (curl_url_get(url, which, &text, flags) == CURLUE_OK) value = text;
    curl_free(text);
    return value;
  };
  if ((base == nullptr || curl_url_set(url, CURLUPART_URL, base, 0) == CURLUE_OK) &&
      curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    // CURLU_DEFAULT_PORT reports 443 for an https address that names no port, so an explicit
    // ":443" and a missing port compare equal.
    Origin found{utf8_lower(part(CURLUPART_SCHEME, 0)), utf8_lower(part(CURLUPART_HOST, 0)),
                 part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    if (found.scheme == "http" || found.scheme == "https") origin = std::move(found);
  }
  curl_url_cleanup(url);
  return origin;
}

// The prefix is 8 characters long; a shorter address yields a shorter piece, which simply does not
// match.
bool starts_https(std::string_view url) { return utf8_lower(url.substr(0, 8)) == "https://"; }

}  // namespace

// `request` is kept by reference and its body is not copied, so it must outlive this object.
// `headers` is needed only during this call.
Transfer::Transfer(CURL* handle, const Request& request, const HeaderMap& headers)
    : handle_(handle), request_(request) {
  set_up(headers);
}

// libcurl only borrows the list, so it is freed here, after the last run(). The handle still
// points at the list, the error buffer and this object, and must get new options before it is
// performed again.
Transfer::~Transfer() { curl_slist_free_all(header_list_); }

void Transfer::set_up(const HeaderMap& headers) {
  CURL* h = handle_;
  curl_easy_setopt(h, CURLOPT_URL, request_.url.c_str());
  // Without this libcurl may use signals for its time-outs, which does not work in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
  // A request that starts on https may only be redirected to https; libcurl enforces this besides
  // the check in redirect_refused().
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                   starts_https(request_.url) ? "https" : ALLOWED_PROTOCOLS);
  // One exchange per connection at a time keeps a pooled connection usable by any thread.
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string roots = ca_bundle();
  // libcurl copies the path, so the local string may go. An empty one leaves the option untouched.
  if (!roots.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, roots.c_str());
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request_.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);

  // A time-out of zero sets nothing here, and the same goes for the deadline below.
  if (request_.connect_timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.connect_timeout.count()));
  }
  if (request_.deadline.count() > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.deadline.count()));

  // POST and PUT set up a body even when it is empty; DELETE does so only when it has one.
  sends_body_ = request_.method == Method::Post || request_.method == Method::Put ||
                (request_.method == Method::Delete && !request_.body.empty());
  switch (request_.method) {
    case Method::Get: curl_easy_setopt(h, CURLOPT_HTTPGET, 1L); break;
    case Method::Head: curl_easy_setopt(h, CURLOPT_NOBODY, 1L); break;
    // Nothing to choose here: setting CURLOPT_POSTFIELDS below already makes the request a POST.
    // For PUT and DELETE the custom request only replaces the method word.
    case Method::Post: break;
    case Method::Put: curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    case Method::Delete: curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
  }
  if (sends_body_) {
    // With an explicit size the body may contain NUL bytes; otherwise libcurl would measure it as
    // a C string.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request_.body.data());
  }

  for (const auto& [name, value] : headers.items()) {
    // The header is left out and remembered, and run() then refuses every attempt before anything
    // is sent.
    if (breaks_header_line(name) || breaks_header_line(value)) {
      refused_header_ = true;
      continue;
    }
    // Given to libcurl as the encodings to ask for, so that it also decodes what comes back.
    if (::strcasecmp(name.c_str(), "Accept-Encoding") == 0) {
      // An empty value is skipped because libcurl reads an empty string as a wish for every
      // encoding it supports.
      if (!value.empty()) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, value.c_str());
      continue;
    }
    // libcurl sends a header without a value only when it is written as "Name;". The form "Name:"
    // would suppress the header instead.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    header_list_ = curl_slist_append(header_list_, line.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list_);
  if (!headers.contains("User-Agent")) curl_easy_setopt(h, CURLOPT_USERAGENT, default_user_agent().c_str());

  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  // The progress callback also watches for silence: libcurl's own low-speed check averages over
  // several seconds, so a read time-out would fire seconds late.
  if (request_.keep_going || request_.read_timeout.count() > 0) {
    // libcurl calls no progress function while NOPROGRESS keeps its default of 1.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  }
  if (request_.on_body) curl_easy_setopt(h, CURLOPT_BUFFERSIZE, STREAM_BUFFER_SIZE);
}

// Each attempt starts from cleared state, so the object can run again on the same handle. Outcomes
// are then judged in a fixed order: an exception from a callback, an answer that was cut short,
// silence, a stop by the caller, and last libcurl's code.
Response Transfer::run() {
  response_ = Response();
  head_delivered_ = false;
  stopped_by_caller_ = false;
  caller_failure_ = nullptr;
  never_connected_ = false;
  went_silent_ = false;
  body_too_large_ = false;
  answer_status_ = 0;
  refused_redirect_ = 0;
  // No byte count equals -1, so the first progress call starts the silence clock afresh instead of
  // measuring from an earlier attempt.
  seen_bytes_ = -1;
  error_buffer_[0] = '\0';
  if (refused_header_) {
    // Names neither the header nor its value: either may carry a secret.
    response_.transport = FailureKind::Other;
    response_.error = "a request header contains a line break";
    return std::move(response_);
  }

  const CURLcode code = curl_easy_perform(handle_);
  // An answer without a body never reaches on_write(), so its head is delivered after the
  // exchange, just below.
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response_.status);
  // A redirect that was not followed is the answer, with its status and headers.
  if ((code == CURLE_OK || refused_redirect_ != 0) && !head_delivered_)
    guarded([this] { return deliver_head(); });
  // Rethrown only now that curl_easy_perform() has returned, because an exception must not unwind
  // through libcurl's C frames.
  if (caller_failure_) std::rethrow_exception(caller_failure_);

  // Tested before stopped_by_caller_: a body over the limit sets that flag too, through guarded(),
  // yet there is an answer to return. The code is an error in both cases because a callback
  // returned 0.
  if (refused_redirect_ != 0 || body_too_large_) {
    if (body_too_large_) {
      response_.body = std::string();
      response_.body_too_large = true;
    }
    return std::move(response_);
  }
  // Silence stops the exchange from the progress callback, so libcurl reports an abort; without
  // this test it would be classified as Aborted.
  if (went_silent_) {
    response_.transport = FailureKind::ReadTimeout;
    response_.error = fmt::format("Operation timed out: no data for {} ms",
                                  request_.read_timeout.count());
    return std::move(response_);
  }
  // The flag decides, not the code: a stop from on_write() shows up in libcurl as a write error,
  // which would be classified as Other.
  if (stopped_by_caller_) {
    response_.transport = FailureKind::Aborted;
  } else if (code != CURLE_OK) {
    const bool connected = connection_was_up();
    response_.transport = classify_transfer_failure(code, connected);
    never_connected_ = connection_never_made(code, connected);
  }
  if (!response_.answered()) {
    response_.error = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(code);
  }
  return std::move(response_);
}

// An exception sets both caller_failure_ and stopped_by_caller_, while a plain false sets only the
// latter.
template <typename Callback>
bool Transfer::guarded(Callback&& callback) {
  try {
    if (callback()) return true;
  } catch (...) {
    caller_failure_ = std::current_exception();
  }
  stopped_by_caller_ = true;
  return false;
}

// Marks the head as delivered before calling on_head, so that run() does not call it again after a
// failure. Without an on_head the transfer goes on.
bool Transfer::deliver_head() {
  head_delivered_ = true;
  if (refused_redirect_ != 0)
    response_.status = refused_redirect_;
  else
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response_.status);
  return !request_.on_head || request_.on_head(response_);
}

bool Transfer::connection_was_up() const {
  // libcurl notes the moment just before it sends the request once the connection, TLS
  // included, is ready; a reused connection gets that mark too, but no connect times.
  curl_off_t ready_after = 0;
  curl_easy_getinfo(handle_, CURLINFO_PRETRANSFER_TIME_T, &ready_after);
  return ready_after > 0;
}

// The origin rule covers scheme, host and port: a POST redirected to another port of the same host
// is refused, while a GET may go to another host. sends_body_ describes the original request, so
// the redirect's status makes no difference.
bool Transfer::redirect_refused() const {
  if (!request_.follow_redirects || !is_followed_redirect(answer_status_)) return false;
  const auto location = response_.headers.get("Location");
  if (!location) return false;
  char* current = nullptr;
  // After earlier hops the effective address is the one that just answered, and a relative
  // Location must be read against it.
  curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &current);
  const auto here = origin_of(nullptr, current ? current : request_.url);
  const auto there = origin_of(current ? current : request_.url.c_str(), *location);
  if (!here || !there) return false;
  if (starts_https(request_.url) && there->scheme != "https") return true;
  return sends_body_ && *there != *here;
}

size_t Transfer::on_header(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const size_t length = size * count;
  const std::string_view line(data, length);
  // The blank line ends the header block: every header is in by then, but libcurl has not yet gone
  // to the next address. Returning 0 instead of the line's length makes it stop.
  if (trim(line).empty() && transfer.redirect_refused()) {
    transfer.refused_redirect_ = transfer.answer_status_;
    return 0;
  }
  const bool go_on = transfer.guarded([&] {
    read_header_line(line, transfer.response_.headers, transfer.answer_status_);
    return true;
  });
  return go_on ? length : 0;
}

size_t Transfer::on_write(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const size_t length = size * count;
  const bool go_on = transfer.guarded([&] {
    // The head goes out before the first body byte, and a refusal by on_head stops the transfer
    // before that piece is used.
    if (!transfer.head_delivered_ && !transfer.deliver_head()) return false;
    if (transfer.request_.on_body) return transfer.request_.on_body(std::string_view(data, length));
    // Holds only for collected bodies. With a limit of 1000 and 900 bytes stored, a piece of 100
    // still fits and one of 101 ends the transfer.
    if (transfer.response_.body.size() + length > transfer.request_.max_answer_bytes) {
      transfer.body_too_large_ = true;
      return false;
    }
    transfer.response_.body.append(data, length);
    return true;
  });
  return go_on ? length : 0;
}

int Transfer::on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& transfer = *static_cast<Transfer*>(self);
  // Any result other than 0 makes libcurl abort. Silence is checked first, even when there is no
  // keep_going to ask.
  if (transfer.silent_too_long(received + sent)) return 1;
  if (!transfer.request_.keep_going) return 0;
  return transfer.guarded([&] { return transfer.request_.keep_going(); }) ? 0 : 1;
}

// With a read time-out of 5000 ms and the last byte noticed at 2 s, the first call at 7 s or later
// returns true. The test runs only when libcurl reports progress, so it can be somewhat late.
bool Transfer::silent_too_long(curl_off_t bytes_so_far) {
  if (request_.read_timeout.count() <= 0) return false;
  const auto now = std::chrono::steady_clock::now();
  // Until the connection is up the connect time-out rules; after that any byte either way
  // restarts the count.
  if (bytes_so_far != seen_bytes_ || !connection_was_up()) {
    seen_bytes_ = bytes_so_far;
    last_activity_ = now;
    return false;
  }
  went_silent_ = now - last_activity_ >= request_.read_timeout;
  return went_silent_;
}

}  // namespace zorvex::net
