#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Blocking HTTP(S) over libcurl, called from worker threads. One HttpClient is one pool of
// reusable connections with its own default headers; it may be used from many threads at once.
// Certificates and host names are always verified; only http and https are spoken, also on
// redirects. A redirect is not followed when it would leave https, nor when it would carry the
// request's body (a sign-in's password, say) to another origin: the redirect answer itself is
// then the answer.
namespace zorvex::net {

// Collected bodies are cut off beyond this many bytes after decoding: the largest real answer
// (a catalogue of a hundred thousand games) is some hundred MiB, and a small compressed answer
// could otherwise unfold into gigabytes.
inline constexpr std::size_t MAX_ANSWER_BYTES = 256u * 1024 * 1024;

// Header names compare without regard to case; setting a name again replaces its value.
class HeaderMap {
 public:
  HeaderMap() = default;
  HeaderMap(std::initializer_list<std::pair<std::string, std::string>> items);

  void set(std::string name, std::string value);
  void remove(std::string_view name);
  std::optional<std::string> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }
  bool empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

  // This map's entries laid over `base`: names present here win.
  HeaderMap over(const HeaderMap& base) const;

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

enum class Method { Get, Head, Post, Put, Delete };

// What went wrong with an exchange. Callers map each kind to their own Polish text.
enum class FailureKind {
  None,            // an answer arrived; see `status`
  ConnectTimeout,  // no connection (TCP and TLS) within the connect time-out
  ReadTimeout,     // connected, then no byte arrived for the read time-out
  Connection,      // refused, reset, name not found, certificate refused, broken mid-body
  HttpStatus,      // an answer arrived with a status outside 2xx (see Response::failure_kind)
  Aborted,         // the caller's callbacks asked to stop
  Other,           // anything else: malformed URL, a scheme other than http/https, ...
};

struct Response {
  long status = 0;  // 0 when no answer arrived
  HeaderMap headers;
  std::string body;  // empty when the request streamed its body or the body was too large
  bool body_too_large = false;  // more than the request's max_answer_bytes arrived: body dropped
  FailureKind transport = FailureKind::None;
  std::string error;  // libcurl's description of a transport failure

  bool answered() const { return transport == FailureKind::None; }
  bool ok() const { return answered() && status >= 200 && status < 300; }
  // The transport failure, else HttpStatus for a status outside 2xx, else None.
  FailureKind failure_kind() const;
  // The body parsed as JSON (core/json_text.h); empty when it is not JSON or was too large.
  std::optional<nlohmann::ordered_json> json() const;
};

struct Request {
  Method method = Method::Get;
  std::string url;
  HeaderMap headers;  // laid over the client's defaults
  std::string body;
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds read_timeout{30000};  // the longest silence allowed while receiving
  // The longest the whole exchange may take, however steadily bytes trickle in (a ReadTimeout
  // once connected); zero for none. with_timeouts sets connect + read, the longest an answer
  // that keeps to both time-outs needs; a long download sets zero.
  std::chrono::milliseconds deadline{40000};
  std::size_t max_answer_bytes = MAX_ANSWER_BYTES;  // for collected bodies; see body_too_large
  bool follow_redirects = true;

  // Streaming. When on_body is set the body is handed over piece by piece instead of being
  // collected. on_head runs once, before the first piece (or after the exchange when there was
  // no body), with the final answer's status and headers; returning false ends the transfer
  // (Aborted). on_body returning false ends it too.
  std::function<bool(const Response& head)> on_head;
  std::function<bool(std::string_view piece)> on_body;
  // Asked at least once a second while the exchange runs; false ends it (Aborted).
  // An exception thrown by any of these callbacks ends the exchange and leaves send().
  std::function<bool()> keep_going;

  static Request get(std::string url);
  static Request head(std::string url);
  static Request post_json(std::string url, const nlohmann::ordered_json& body);
  static Request put_json(std::string url, const nlohmann::ordered_json& body);
  static Request del(std::string url);
  // A DELETE that names what it removes in a JSON body.
  static Request delete_json(std::string url, const nlohmann::ordered_json& body);
  // Also sets the deadline to connect + read.
  Request& with_timeouts(std::chrono::milliseconds connect, std::chrono::milliseconds read);
  Request& with_headers(const HeaderMap& extra);
};

struct ClientOptions {
  HeaderMap default_headers;
  // Sent as Accept-Encoding; bodies in these encodings are decoded. Empty: no encoding asked.
  std::string accept_encoding;
  long max_connections = 20;  // kept alive for reuse
  // Extra attempts of an exchange whose connection could not be made (refused or timed out
  // before any answer); 0 for none.
  int connect_retries = 0;
};

class HttpClient {
 public:
  explicit HttpClient(ClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A header whose name or value holds a line break is never sent: the answer is Other.
  Response send(const Request& request);

  // Drops the pooled connections; later calls open new ones.
  void close();

 private:
  struct Pool;
  ClientOptions options_;
  std::unique_ptr<Pool> pool_;
};

// Trusted roots for every client of the process: a PEM bundle file, or empty for the system's.
void set_ca_bundle(std::string pem_file);
std::string ca_bundle();

}  // namespace zorvex::net
