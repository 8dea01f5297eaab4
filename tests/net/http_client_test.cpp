/*
 * Exercises HttpClient over real loopback connections to an HTTPS server, a plain HTTP one and a
 * listener that never speaks. A test registers its routes, starts the server, sends requests and
 * checks the Response. Handlers run on server threads while send() blocks the test, so what they
 * share is atomic or guarded by a mutex. Failures are read from failure_kind(); an exception
 * leaves send() only in the test whose own callback throws.
 */
#include "net/http_client.h"

#include "core/version.h"
#include "silent_listener.h"
#include "support/fake_https_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zorvex::net {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpsServer;

// Writes "0 1 2 ..." and cuts it to length, so a count of 5 gives "0 1 2". Because the numbers
// keep growing, a lost or shifted piece shows up in a comparison, which a repeated character would
// hide.
std::string numbered_bytes(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; text.size() < count; ++i) text += std::to_string(i) + ' ';
  text.resize(count);
  return text;
}

// A handler that keeps its answer back until the test lets it go.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    // The condition covers both a spurious wake-up and a gate opened before anyone waited. Once
    // open, the gate stays open.
    opened_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    // More than one handler can be waiting, so all are woken.
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() { set_ca_bundle(FakeHttpsServer::ca_file()); }
  // The bundle is set outside any client and outlives the test, so a test that changed it must not
  // leave its choice to the next one.
  ~HttpClientTest() override { set_ca_bundle(FakeHttpsServer::ca_file()); }

  std::string url(std::string_view path) const { return server.origin() + std::string(path); }

  // Left unstarted, so that each test can add its routes before requests arrive.
  FakeHttpsServer server;
};

TEST_F(HttpClientTest, TrustsOnlyTheConfiguredRoots) {
  server.routes().Get("/hello", [](const auto&, auto& res) { res.set_content("hi", "text/plain"); });
  server.start();
  HttpClient client;

  // The client already exists when the roots change, and both sends go through it. The bundle
  // therefore has to be looked at when sending, not fixed at construction.
  set_ca_bundle(FakeHttpsServer::unrelated_ca_file());
  const Response refused = client.send(Request::get(url("/hello")));
  EXPECT_EQ(refused.failure_kind(), FailureKind::Connection);
  EXPECT_FALSE(refused.error.empty());

  set_ca_bundle(FakeHttpsServer::ca_file());
  const Response accepted = client.send(Request::get(url("/hello")));
  EXPECT_TRUE(accepted.ok()) << accepted.error;
  EXPECT_EQ(accepted.body, "hi");
}

TEST_F(HttpClientTest, SpeaksNoSchemeButHttpAndHttpsEvenOnRedirects) {
  server.routes().Get("/to-file", [](const auto&, auto& res) { res.set_redirect("file:///etc/hostname"); });
  server.routes().Get("/to-ftp", [&](const auto&, auto& res) {
    // Nobody listens on this port, so a client that did follow the redirect would report
    // Connection. The expected Other shows that the scheme itself was turned down.
    res.set_redirect("ftp://127.0.0.1:" + std::to_string(testing::closed_port()) + "/x");
  });
  server.routes().Get("/to-hello", [](const auto&, auto& res) { res.set_redirect("/hello"); });
  server.routes().Get("/hello", [](const auto&, auto& res) { res.set_content("hi", "text/plain"); });
  server.start();
  HttpClient client;

  for (const auto& address : {std::string("ftp://127.0.0.1/x"), std::string("file:///etc/hostname"),
                              url("/to-file"), url("/to-ftp")}) {
    const Response response = client.send(Request::get(address));
    EXPECT_EQ(response.failure_kind(), FailureKind::Other) << address;
    EXPECT_TRUE(response.body.empty()) << address;
  }
  // An ordinary redirect still works, so the refusals above do not come from redirects being
  // switched off.
  const Response followed = client.send(Request::get(url("/to-hello")));
  EXPECT_TRUE(followed.ok());
  EXPECT_EQ(followed.body, "hi");
}

// A plain-HTTP server on 127.0.0.1, for redirects out of HTTPS.
class PlainHttpServer {
 public:
  // Binding here settles the port, so origin() can be put into routes and requests before start().
  PlainHttpServer() { port_ = server_.bind_to_any_port("127.0.0.1"); }
  ~PlainHttpServer() {
    // Without a start() there is no thread, and so nothing to stop or join.
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  void start() {
    // start() returns once the loop is running, so the destructor's stop() meets a running server
    // and the join can finish.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  httplib::Server& routes() { return server_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(HttpClientTest, RedirectsNeverLeaveHttpsNorCarryABodyToAnotherOrigin) {
  FakeHttpsServer elsewhere;
  PlainHttpServer plain;
  std::atomic<int> elsewhere_hits = 0, plain_hits = 0;
  std::string body_seen_here;
  std::mutex mutex;
  for (auto* routes : {&elsewhere.routes(), &plain.routes()}) {
    // Each pair of routes counts into its own server's total. The handler captures the atomic
    // itself, which outlives the loop.
    std::atomic<int>& hits = routes == &plain.routes() ? plain_hits : elsewhere_hits;
    const auto count = [&hits](const auto&, auto& res) {
      ++hits;
      res.set_content(R"({"token": "obcy"})", "application/json");
    };
    routes->Get("/target", count);
    routes->Post("/target", count);
  }
  server.routes().Post("/target", [&](const httplib::Request& req, auto& res) {
    std::lock_guard lock(mutex);
    body_seen_here = req.body;
    res.set_content("{}", "application/json");
  });
  // The query chooses the target, so one route serves several cases.
  server.routes().Get("/go", [&](const httplib::Request& req, auto& res) {
    res.status = 307;
    res.set_header("Location", req.get_param_value("to"));
  });
  server.routes().Post("/go", [&](const httplib::Request& req, auto& res) {
    res.status = std::stoi(req.get_param_value("status"));
    res.set_header("Location", req.get_param_value("to"));
  });
  elsewhere.start();
  plain.start();
  server.start();
  HttpClient client;

  struct Case {
    const char* what;
    Request request;
    // For example, 307 in a case to another origin means the client stopped at the redirect, while
    // 200 means the target answered.
    long status;  // of the answer: the redirect itself when it is not followed
  };
  const std::string to_plain = plain.origin() + "/target";
  const std::string to_elsewhere = elsewhere.origin() + "/target";
  const auto post = [&](const char* status, const std::string& to) {
    // The target is itself a URL, so it is encoded before it becomes a query value.
    httplib::Params params{{"status", status}, {"to", to}};
    return Request::post_json(url("/go?" + httplib::detail::params_to_query_str(params)),
                              {{"password", "tajne"}});
  };
  // A bodiless GET may move to another HTTPS origin. A POST may not, even with 302, which clients
  // commonly turn into a GET; it is followed only within its own origin.
  const std::vector<Case> cases = {
      {"GET out of https", Request::get(url("/go?to=" + to_plain)), 307},
      {"GET to another https origin", Request::get(url("/go?to=" + to_elsewhere)), 200},
      {"POST 307 to another origin", post("307", to_elsewhere), 307},
      {"POST 308 to another origin", post("308", to_elsewhere), 308},
      {"POST 302 to another origin", post("302", to_elsewhere), 302},
      {"POST 307 on the same origin", post("307", "/target"), 200},
  };
  for (const Case& c : cases) {
    const Response response = client.send(c.request);
    // A redirect left unfollowed is still an answer with its own status, not a transport failure.
    EXPECT_TRUE(response.answered()) << c.what << ": " << response.error;
    EXPECT_EQ(response.status, c.status) << c.what;
    if (c.status != 200) EXPECT_TRUE(response.body.empty()) << c.what;
  }
  EXPECT_EQ(plain_hits, 0);
  EXPECT_EQ(elsewhere_hits, 1) << "only the bodiless GET went there";
  std::lock_guard lock(mutex);
  // The redirect within one origin repeats the body unchanged.
  EXPECT_EQ(body_seen_here, R"({"password":"tajne"})");
}

TEST_F(HttpClientTest, APlainHttpRequestMayBeRedirectedToHttps) {
  PlainHttpServer plain;
  // url() is called when the request arrives, so it reads the HTTPS server's origin after that
  // server has started.
  plain.routes().Get("/go", [&](const auto&, auto& res) { res.set_redirect(url("/hello")); });
  server.routes().Get("/hello", [](const auto&, auto& res) { res.set_content("hi", "text/plain"); });
  plain.start();
  server.start();
  const Response response = HttpClient().send(Request::get(plain.origin() + "/go"));
  EXPECT_TRUE(response.ok()) << response.error;
  EXPECT_EQ(response.body, "hi");
}

TEST_F(HttpClientTest, SendsTheDefaultsWithTheRequestsHeadersLaidOver) {
  std::mutex mutex;
  // httplib keeps headers in a multimap that ignores case, so count() would reveal a default sent
  // next to its replacement.
  httplib::Headers seen;
  server.routes().Get("/headers", [&](const httplib::Request& req, auto&) {
    std::lock_guard lock(mutex);
    seen = req.headers;
  });
  server.start();

  HttpClient client(ClientOptions{.default_headers = {{"User-Agent", std::string(USER_AGENT)},
                                                      {"Accept", "application/json"},
                                                      {"Accept-Language", "pl-PL,pl;q=0.9,en;q=0.8"}}});
  // The lower-case "accept" has to replace the default "Accept", while the defaults it does not
  // name stay.
  const Response response =
      client.send(Request::get(url("/headers")).with_headers({{"accept", "text/plain"}, {"X-Token", "t"}}));
  ASSERT_TRUE(response.ok()) << response.error;

  std::lock_guard lock(mutex);
  EXPECT_EQ(seen.count("User-Agent"), 1u);
  EXPECT_EQ(seen.find("User-Agent")->second, "ZorvexLauncher/" + std::string(VERSION));
  EXPECT_EQ(seen.find("Accept-Language")->second, "pl-PL,pl;q=0.9,en;q=0.8");
  EXPECT_EQ(seen.count("Accept"), 1u);
  EXPECT_EQ(seen.find("Accept")->second, "text/plain");
  EXPECT_EQ(seen.find("X-Token")->second, "t");
}

TEST_F(HttpClientTest, WithoutAUserAgentOfItsOwnARequestStillNamesOne) {
  std::atomic<bool> named = false;
  server.routes().Get("/headers", [&](const httplib::Request& req, auto&) {
    // libcurl sends no User-Agent unless told to, so the client must supply this one.
    named = req.get_header_value("User-Agent").starts_with("libcurl/");
  });
  server.start();
  EXPECT_TRUE(HttpClient().send(Request::get(url("/headers"))).ok());
  EXPECT_TRUE(named);
}

TEST_F(HttpClientTest, RefusesAHeaderThatWouldSmuggleInAnother) {
  std::atomic<int> hits = 0;
  server.routes().Get("/headers", [&](const auto&, auto&) { ++hits; });
  server.start();
  const Response response = HttpClient().send(
      Request::get(url("/headers")).with_headers({{"Authorization", "Bearer t\r\nX-Admin: 1"}}));
  EXPECT_EQ(response.failure_kind(), FailureKind::Other);
  // The message must not repeat the value, since error texts may be logged and this one holds a
  // token.
  EXPECT_EQ(response.error.find("Bearer"), std::string::npos);
  // The refusal comes before anything is sent, so the handler never runs.
  EXPECT_EQ(hits, 0);
}

TEST_F(HttpClientTest, DecodesCompressedBodies) {
  const std::string text = numbered_bytes(20000);
  server.routes().Get("/text", [&](const auto&, auto& res) { res.set_content(text, "text/plain"); });
  server.start();
  // The encoding is set when a client is built, so each round needs a new one.
  for (const std::string encoding : {"gzip", "br"}) {
    HttpClient client(ClientOptions{.accept_encoding = encoding});
    const Response response = client.send(Request::get(url("/text")));
    ASSERT_TRUE(response.ok()) << encoding << ": " << response.error;
    // The header stays after decoding. It proves that the server did compress, so the equal body
    // below was really decoded.
    EXPECT_EQ(response.headers.get("Content-Encoding"), encoding);
    EXPECT_EQ(response.body, text) << encoding;
  }
}

TEST_F(HttpClientTest, ABodyLargerThanItsCapAfterDecodingIsDropped) {
  const std::string zeros(2 * 1024 * 1024, '0');  // a few KiB once compressed
  server.routes().Get("/big", [&](const auto&, auto& res) { res.set_content(zeros, "application/json"); });
  server.start();
  HttpClient client(ClientOptions{.accept_encoding = "gzip"});
  EXPECT_EQ(Request().max_answer_bytes, MAX_ANSWER_BYTES);

  Request capped = Request::get(url("/big"));
  // The cap lies between the few KiB sent and the 2097152 bytes they decode to, so it can only
  // trip if decoded bytes are counted.
  capped.max_answer_bytes = 100000;
  const Response response = client.send(capped);
  // The status still counts as success when the body is dropped, so callers have to look at
  // body_too_large as well.
  EXPECT_TRUE(response.ok()) << response.error;
  EXPECT_TRUE(response.body_too_large);
  EXPECT_TRUE(response.body.empty());
  EXPECT_FALSE(response.json());

  // A body exactly as long as the cap is accepted.
  capped.max_answer_bytes = zeros.size();
  const Response whole = client.send(capped);
  EXPECT_FALSE(whole.body_too_large);
  EXPECT_EQ(whole.body.size(), zeros.size());
}

TEST_F(HttpClientTest, ATricklingAnswerEndsAtItsDeadline) {
  // One byte every 20 ms keeps any read time-out quiet; the whole answer would take 4 s.
  server.routes().Get("/trickle", [&](const auto&, auto& res) {
    res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
      // The offset is the number of bytes written so far, so the answer ends after 200 of them.
      if (offset == 200) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(20ms);
      sink.write("x", 1);
      return true;
    });
  });
  server.start();
  Request request = Request::get(url("/trickle")).with_timeouts(5s, 5s);
  // By default the deadline is the sum of both time-outs, here 5 s + 5 s.
  EXPECT_EQ(request.deadline, 10s);
  request.deadline = 300ms;
  const Response response = HttpClient().send(request);
  // Running past the deadline is reported as a read time-out, although bytes kept arriving.
  EXPECT_EQ(response.failure_kind(), FailureKind::ReadTimeout) << response.error;
  // In 300 ms about 15 bytes can arrive at 20 ms each; the limit of 100 leaves room for a slow
  // machine.
  EXPECT_LT(response.body.size(), 100u);
}

TEST_F(HttpClientTest, HeadTellsTheSizeWithoutTheBody) {
  // httplib answers HEAD from its GET routes, so no separate route is needed.
  server.routes().Get("/archive.zip", [](const auto&, auto& res) {
    res.set_content(numbered_bytes(1000), "application/zip");
  });
  server.start();
  const Response response = HttpClient().send(Request::head(url("/archive.zip")));
  ASSERT_TRUE(response.ok()) << response.error;
  EXPECT_EQ(response.headers.get("Content-Length"), "1000");
  EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpClientTest, StreamsARangeAfterARedirectWithOnlyTheFinalHead) {
  const std::string archive = numbered_bytes(3 * 1024 * 1024);
  server.routes().Get("/moved", [](const auto&, auto& res) { res.set_redirect("/archive.zip"); });
  server.routes().Get("/archive.zip", [&](const auto&, auto& res) {
    res.set_content(archive, "application/zip");
  });
  server.start();

  int heads = 0;
  long head_status = 0;
  HeaderMap head_headers;
  std::string received;
  // The Range header must survive the redirect. httplib then cuts the range out of the full
  // content and answers 206.
  Request request = Request::get(url("/moved")).with_headers({{"Range", "bytes=1000-"}});
  request.on_head = [&](const Response& head) {
    ++heads;
    head_status = head.status;
    head_headers = head.headers;
    // True only while no body has arrived. A head delivered after the first piece would return
    // false and abort the transfer.
    return received.empty();
  };
  request.on_body = [&](std::string_view piece) {
    received += piece;
    return true;
  };
  const Response response = HttpClient().send(request);

  ASSERT_TRUE(response.ok()) << response.error;
  // The redirect's own head is not reported, or there would be two.
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(head_status, 206);
  // For 3145728 bytes this reads "bytes 1000-3145727/3145728", as the last position is inclusive.
  EXPECT_EQ(head_headers.get("Content-Range"),
            "bytes 1000-" + std::to_string(archive.size() - 1) + "/" + std::to_string(archive.size()));
  EXPECT_FALSE(head_headers.contains("Location"));
  // With on_body set, the pieces go to the callback and are not collected as well.
  EXPECT_TRUE(response.body.empty());
  // Comparing inside EXPECT_TRUE keeps megabytes of text out of a failure message.
  EXPECT_TRUE(received == archive.substr(1000));
}

TEST_F(HttpClientTest, CallersCanStopATransfer) {
  const std::string archive = numbered_bytes(4 * 1024 * 1024);
  server.routes().Get("/archive.zip", [&](const auto&, auto& res) {
    res.set_content(archive, "application/zip");
  });
  server.start();
  HttpClient client;

  // Each request gets exactly one callback that says stop, so an abort can be traced to it.
  const auto stopping = [&](const char* how) {
    Request request = Request::get(url("/archive.zip"));
    request.on_body = [](std::string_view) { return true; };
    if (how == std::string_view("head")) request.on_head = [](const Response&) { return false; };
    if (how == std::string_view("body")) request.on_body = [](std::string_view) { return false; };
    if (how == std::string_view("keep_going")) request.keep_going = [] { return false; };
    return request;
  };
  for (const char* how : {"head", "body", "keep_going"}) {
    EXPECT_EQ(client.send(stopping(how)).failure_kind(), FailureKind::Aborted) << how;
  }

  Request throwing = Request::get(url("/archive.zip"));
  throwing.on_body = [](std::string_view) -> bool { throw std::runtime_error("disk full"); };
  // The exception thrown in the callback comes out of send() with its type kept.
  EXPECT_THROW(client.send(throwing), std::runtime_error);
  // The same client still works after three aborts and an exception.
  EXPECT_TRUE(client.send(Request::get(url("/archive.zip"))).ok());
}

TEST_F(HttpClientTest, SilenceAfterTheHeadersIsAReadTimeout) {
  Gate gate;
  server.routes().Get("/hello", [](const auto&, auto& res) { res.set_content("hi", "text/plain"); });
  server.routes().Get("/stall", [&](const auto&, auto& res) {
    // The headers promise 100 bytes, but none follow until the gate opens.
    res.set_content_provider(100, "text/plain", [&](std::size_t, std::size_t, httplib::DataSink&) {
      gate.wait();
      return false;
    });
  });
  server.start();

  // Silence must be judged alike on a new connection and on one kept from an earlier request.
  for (const bool reused : {false, true}) {
    HttpClient client;
    if (reused) ASSERT_TRUE(client.send(Request::get(url("/hello"))).ok());
    // The short limit is the read one, so a result after about 1 s cannot come from the connect
    // limit.
    const Response response = client.send(Request::get(url("/stall")).with_timeouts(5s, 1s));
    EXPECT_EQ(response.failure_kind(), FailureKind::ReadTimeout) << "reused " << reused << ": " << response.error;
  }
  // Opening comes before stop(), which waits for the handlers: they would otherwise block it for
  // good.
  gate.open();
  server.stop();  // the stalled handlers still read the gate until they end
}

TEST_F(HttpClientTest, BrokenConnectionsAreConnectionFailuresAndNotRetried) {
  std::atomic<int> requests = 0;
  server.routes().Get("/half", [&](const auto&, auto& res) {
    ++requests;
    // Half of the promised 10000 bytes are sent; returning false then breaks the connection off.
    res.set_content_provider(10000, "application/zip",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               const std::string half(5000, 'x');
                               sink.write(half.data(), half.size());
                               return false;
                             });
  });
  server.start();
  HttpClient client(ClientOptions{.connect_retries = 2});

  const Response broken = client.send(Request::get(url("/half")));
  EXPECT_EQ(broken.failure_kind(), FailureKind::Connection) << broken.error;
  // connect_retries covers connecting only. Once a request has gone out it is not repeated, even
  // with two retries allowed.
  EXPECT_EQ(requests, 1);

  const auto refused =
      client.send(Request::get("https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/"));
  EXPECT_EQ(refused.failure_kind(), FailureKind::Connection) << refused.error;
}

TEST_F(HttpClientTest, AStalledHandshakeIsAConnectTimeoutTriedAgain) {
  testing::SilentListener silent;
  HttpClient client(ClientOptions{.connect_retries = 2});
  // The system completes the TCP connection, but no TLS reply follows, so the 300 ms connect limit
  // has to cover the handshake too.
  const Response response = client.send(
      Request::get("https://127.0.0.1:" + std::to_string(silent.port()) + "/").with_timeouts(300ms, 5s));
  EXPECT_EQ(response.failure_kind(), FailureKind::ConnectTimeout) << response.error;
  // One first try and two retries.
  EXPECT_EQ(silent.connections(), 3);
}

TEST_F(HttpClientTest, ReusesOneConnectionAcrossCallsAndThreadsUntilClosed) {
  server.routes().Get("/port", [](const httplib::Request& req, auto& res) {
    // The client's port identifies its connection: the same number means the connection was
    // reused.
    res.set_content(std::to_string(req.remote_port), "text/plain");
  });
  server.start();
  HttpClient client;
  const auto port_seen = [&] { return client.send(Request::get(url("/port"))).body; };

  const std::string first = port_seen();
  EXPECT_EQ(port_seen(), first);
  std::string from_thread;
  std::thread([&] { from_thread = port_seen(); }).join();
  // The kept connection belongs to the client, not to the thread that opened it.
  EXPECT_EQ(from_thread, first);

  client.close();
  // close() drops the kept connection but leaves the client usable, so the next call opens a new
  // one.
  EXPECT_NE(port_seen(), first);
}

TEST_F(HttpClientTest, ServesManyThreadsAtOnce) {
  server.routes().Get("/hello", [](const auto&, auto& res) { res.set_content("hi", "text/plain"); });
  server.start();
  HttpClient client;
  std::atomic<int> answered = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      // Each comparison adds 1 or 0, so six threads with eight requests each must reach 48.
      for (int i = 0; i < 8; ++i) answered += client.send(Request::get(url("/hello"))).body == "hi";
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answered, 48);
}

TEST_F(HttpClientTest, SendsJsonBodiesAndReadsJsonAnswers) {
  const auto echo = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(nlohmann::ordered_json{{"method", req.method},
                                           {"type", req.get_header_value("Content-Type")},
                                           {"body", req.body}}
                        .dump(),
                    "application/json");
  };
  server.routes().Post("/echo", echo);
  server.routes().Put("/echo", echo);
  server.routes().Delete("/echo", echo);
  server.routes().Get("/busy", [](const auto&, auto& res) {
    res.status = 503;
    res.set_content(R"({"error":"Serwer zajęty"})", "application/json");
  });
  server.routes().Get("/text", [](const auto&, auto& res) { res.set_content("not json", "text/plain"); });
  server.start();
  HttpClient client;

  // The ordered type keeps the keys as written, so the echoed text can be compared with dump()
  // directly.
  const nlohmann::ordered_json body = {{"installed", true}, {"version", "1.2"}};
  const struct {
    Request request;
    const char* method;
    const char* type;
    std::string body;
  } cases[] = {
      {Request::post_json(url("/echo"), body), "POST", "application/json", body.dump()},
      {Request::put_json(url("/echo"), body), "PUT", "application/json", body.dump()},
      {Request::del(url("/echo")), "DELETE", "", ""},
  };
  for (const auto& c : cases) {
    const auto answer = client.send(c.request).json();
    ASSERT_TRUE(answer.has_value()) << c.method;
    EXPECT_EQ(answer->at("method"), c.method);
    EXPECT_EQ(answer->at("type"), c.type) << c.method;
    EXPECT_EQ(answer->at("body"), c.body) << c.method;
  }

  const Response busy = client.send(Request::get(url("/busy")));
  EXPECT_TRUE(busy.answered());
  // An error status counts as answered, and its JSON body stays readable.
  EXPECT_EQ(busy.failure_kind(), FailureKind::HttpStatus);
  EXPECT_EQ(busy.json()->at("error"), "Serwer zajęty");
  // Text that is not JSON gives an empty optional instead of an exception.
  EXPECT_FALSE(client.send(Request::get(url("/text"))).json().has_value());
}

}  // namespace
}  // namespace zorvex::net
