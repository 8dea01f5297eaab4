#include "server/dev_server.h"

#include "core/console.h"
#include "server/deployment_file.h"
#include "server/handler_files.h"
#include "server/json_reply.h"
#include "tls/certificate_authority.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace zorvex::devserver {
namespace {

constexpr const char* HOST = "127.0.0.1";
constexpr const char* CA_NAME = "Zorvex Devserver CA";
// Downloads hold a thread each for as long as they run; polling views need the rest.
constexpr std::size_t WORKER_THREADS = 16;
constexpr auto LISTEN_POLL = std::chrono::milliseconds(1);
// stop() waits for idle kept-alive connections to time out; a short wait keeps stopping quick.
constexpr std::time_t KEEP_ALIVE_SECONDS = 2;

std::string default_error_text(int status) {
  switch (status) {
    case 400: return "Nieprawidłowe żądanie";
    case 404: return "Nie znaleziono zasobu";
    case 405: return "Niedozwolona metoda";
    case 413: return "Treść żądania jest za duża (limit 1 MiB)";
    case 416: return "Nieprawidłowy zakres bajtów";
    default: return status >= 500 ? "Wewnętrzny błąd serwera" : "Błąd żądania";
  }
}

// Decoded paths may hold any byte; a control character must not start a fake log line.
std::string printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

const char* grade(int status) {
  if (status >= 500) return "❌";
  if (status >= 400) return "⚠️";
  return "✅";
}

void install_common_handlers(httplib::Server& server) {
  server.set_payload_max_length(MAX_BODY_BYTES);
  // httplib caps only bodies that announce their length; a chunked body would be read whole.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Transfer-Encoding").find("chunked") == std::string::npos)
      return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("Connection", "close");
    reply_error(res, 400, "Treść żądania musi mieć nagłówek Content-Length");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    // A body over the limit is bad input like any other.
    const std::string text = default_error_text(res.status);
    if (res.status == 413) res.status = 400;
    reply_error(res, res.status, text);
  });
  server.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
                                  std::exception_ptr error) {
    std::string what = "nieznany wyjątek";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    console::print("❌ Błąd obsługi {} {}: {}", req.method, printable(req.path), what);
    reply_error(res, 500, "Wewnętrzny błąd serwera");
  });
  // One line per request; paths carry no secrets (tokens travel in headers, passwords in bodies).
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    console::print("{} {} {} {}", grade(res.status), req.method, printable(req.path), res.status);
  });
}

// Binds to 127.0.0.1:`port` (0: any free port); the port bound, or 0 or less when it is taken.
// httplib's default adds SO_REUSEPORT, which lets a second server share a taken port unnoticed.
int bind_loopback(httplib::Server& server, int port) {
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // Without it a small answer written after the TLS session ticket waits for the client's
  // delayed acknowledgement: about 40 ms on every fresh connection.
  server.set_tcp_nodelay(true);
  if (port == 0) return server.bind_to_any_port(HOST);
  return server.bind_to_port(HOST, port) ? port : 0;
}

// The socket accepts connections from bind on. httplib's stop() does nothing until the accept
// loop runs, so this waits for it: a stop() right after start() must not be lost.
std::thread listen_in_thread(httplib::Server& server) {
  auto loop_ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([&server, loop_ended] {
    server.listen_after_bind();
    *loop_ended = true;
  });
  while (!server.is_running() && !*loop_ended) std::this_thread::sleep_for(LISTEN_POLL);
  return thread;
}

}  // namespace

struct DevServer::Running {
  devtls::TlsFiles tls;
  PublisherKey publisher;
  DemoContent content;
  SqliteDb db;
  AccountStore accounts;
  httplib::SSLServer server;
  int port = 0;
  std::string origin;
  std::unique_ptr<DemoCatalogue> catalogue;
  std::unique_ptr<ServerContext> context;
  std::atomic<bool> stopping = false;
  std::thread thread;
  // The radio streams, over plain HTTP on a port of their own.
  httplib::Server stream_server;
  int stream_port = 0;
  std::string stream_origin;
  std::thread stream_thread;

  Running(const ServerOptions& options, Clock& clock, devtls::TlsFiles tls_files)
      : tls(std::move(tls_files)),
        publisher(PublisherKey::load_or_create(options.data_dir / "keys" / "publisher-ed25519.pem")),
        content(DemoContent::prepare({options.data_dir / "content", options.demo_program,
                                      options.with_large, options.newer_builds,
                                      options.without_games})),
        db(options.data_dir / "state.db"),
        accounts(db, clock, options.password_iterations),
        server(tls.server_certificate.c_str(), tls.server_key.c_str()) {}
};

DevServer::DevServer(ServerOptions options) : options_(std::move(options)) {}

DevServer::~DevServer() { stop(); }

StartResult DevServer::start() {
  if (running_) return {false, "Serwer już działa"};
  Clock& clock = options_.clock ? *options_.clock : real_clock();
  std::unique_ptr<Running> running;
  try {
    std::filesystem::create_directories(options_.data_dir);
    running = std::make_unique<Running>(options_, clock,
                                        devtls::ensure_tls_files(options_.data_dir / "tls", CA_NAME));
  } catch (const std::exception& e) {
    return {false, fmt::format("Nie udało się przygotować folderu danych {}: {}",
                               options_.data_dir.string(), e.what())};
  }
  httplib::SSLServer& server = running->server;
  if (!server.is_valid()) return {false, "Nieprawidłowy certyfikat serwera w folderze tls/"};
  running->port = bind_loopback(server, options_.port);
  if (running->port <= 0) return {false, fmt::format("Port {} jest zajęty", options_.port)};
  running->origin = fmt::format("https://{}:{}", HOST, running->port);
  running->stream_port = bind_loopback(running->stream_server, options_.stream_port_to_bind());
  if (running->stream_port <= 0)
    return {false, fmt::format("Port strumieni radia {} jest zajęty", options_.stream_port_to_bind())};
  running->stream_origin = fmt::format("http://{}:{}", HOST, running->stream_port);

  server.new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
  server.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
  install_common_handlers(server);
  running->stream_server.new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
  install_common_handlers(running->stream_server);
  running->catalogue = std::make_unique<DemoCatalogue>(running->content, running->origin);
  running->context = std::make_unique<ServerContext>(ServerContext{
      server, options_, clock, running->db, running->accounts, running->content,
      *running->catalogue, running->publisher, running->origin, running->stopping,
      running->stream_server, running->stream_origin});
  try {
#define ZORVEX_DEVSERVER_REGISTER_HANDLER_FILE(name) register_##name(*running->context);
    ZORVEX_DEVSERVER_HANDLER_FILES(ZORVEX_DEVSERVER_REGISTER_HANDLER_FILE)
#undef ZORVEX_DEVSERVER_REGISTER_HANDLER_FILE
  } catch (const std::exception& e) {
    return {false, fmt::format("Nie udało się przygotować obsługi żądań: {}", e.what())};
  }

  const FileResult written =
      write_deployment_file(options_.deployment_path(), running->origin, running->stream_origin,
                            running->tls.ca_certificate, running->publisher.public_key_base64());
  if (!written.ok) return {false, "Nie udało się zapisać pliku wdrożenia: " + written.error};

  running->thread = listen_in_thread(server);
  running->stream_thread = listen_in_thread(running->stream_server);
  running_ = std::move(running);
  console::print("✅ Serwer działa: {} ({} gier)", running_->origin,
                 running_->content.games().size());
  console::print("📻 Strumienie radia: {}", running_->stream_origin);
  console::print("📁 Plik wdrożenia: {}", options_.deployment_path().string());
  return {true, {}};
}

void DevServer::stop() {
  if (!running_) return;
  running_->stopping = true;
  running_->server.stop();
  running_->stream_server.stop();
  if (running_->thread.joinable()) running_->thread.join();
  if (running_->stream_thread.joinable()) running_->stream_thread.join();
  running_.reset();
}

int DevServer::port() const { return running_ ? running_->port : 0; }

std::string DevServer::origin() const { return running_ ? running_->origin : std::string(); }

std::string DevServer::stream_origin() const {
  return running_ ? running_->stream_origin : std::string();
}

std::filesystem::path DevServer::ca_file() const {
  return running_ ? running_->tls.ca_certificate : std::filesystem::path();
}

}  // namespace zorvex::devserver
