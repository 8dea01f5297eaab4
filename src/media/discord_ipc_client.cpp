/*
 * Talks to the Discord program over a Unix stream socket, one exchange at a time. connect() tries
 * the candidate paths in order, keeps the first socket that accepts, sends the handshake and reads
 * until READY; set_activity() then sends a command and reads until the answer with its nonce
 * arrives. Outgoing frames pass through send_frame(), incoming ones through read_frame() and then
 * read_body(), which parses them. Transport and protocol errors end in fail(), which drops the
 * socket, so connect() must succeed again before the next activity.
 */
#include "media/discord_ipc_client.h"

#include "core/json_text.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorvex::media {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Sandboxed Discord builds keep their sockets in folders of their own below the same base.
constexpr const char* SANDBOX_FOLDERS[] = {"app/com.discordapp.Discord", "snap.discord",
                                           "app/com.discordapp.DiscordCanary",
                                           "snap.discord-canary"};

// Gives an empty descriptor on failure. The whole name is copied with its terminator, so the path
// must fit sun_path; socket_candidates() has already dropped those that do not.
UniqueFd connect_socket(const fs::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return UniqueFd();
  return fd;
}

// Time left for poll(), in whole milliseconds. A deadline that has passed gives 0, because poll()
// takes a negative time-out as a wait without end.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

constexpr const char* BAD_ANSWER = "nieprawidłowa odpowiedź od Discorda";

std::string close_reason(const std::string& payload) {
  const JsonParse body = parse_json(payload);
  // The goodbye's payload comes from outside, so one that is no JSON object still gives a usable
  // message.
  if (!body.ok || !body.value.is_object()) return "Discord zamknął połączenie";
  return fmt::format("Discord zamknął połączenie: {} (kod {})", body.value.value("message", ""),
                     body.value.value("code", 0));
}

}  // namespace

DiscordIpcClient::DiscordIpcClient(std::string client_id, Options options)
    : client_id_(std::move(client_id)), options_(std::move(options)) {
  if (options_.socket_folders.empty()) options_.socket_folders = socket_folders();
  if (options_.pid == 0) options_.pid = ::getpid();
}

DiscordIpcClient::~DiscordIpcClient() = default;

// Plain folders come before the sandbox ones, and a folder named by two variables is listed once.
// With only XDG_RUNTIME_DIR=/run/user/1000 set there are two bases, that one and /tmp, which give
// 2 + 2 * 4 = 10 folders.
std::vector<fs::path> DiscordIpcClient::socket_folders() {
  std::vector<fs::path> bases;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
    const char* value = std::getenv(variable);
    if (value && *value) bases.emplace_back(value);
  }
  bases.emplace_back("/tmp");
  std::vector<fs::path> folders;
  auto add = [&folders](const fs::path& folder) {
    for (const fs::path& known : folders)
      if (known == folder) return;
    folders.push_back(folder);
  };
  for (const fs::path& base : bases) add(base);
  for (const fs::path& base : bases)
    for (const char* sandbox : SANDBOX_FOLDERS) add(base / sandbox);
  return folders;
}

std::vector<fs::path> DiscordIpcClient::socket_candidates(const std::vector<fs::path>& folders) {
  std::vector<fs::path> candidates;
  // The endpoint number is the outer loop: number 0 is tried in every folder before number 1 in
  // the first. Ten folders thus give up to 100 paths.
  for (int endpoint = 0; endpoint < ENDPOINT_COUNT; ++endpoint)
    for (const fs::path& folder : folders) {
      fs::path path = folder / ("discord-ipc-" + std::to_string(endpoint));
      // Strictly less, to leave a byte for the terminator: where sun_path holds 108 bytes, the
      // longest name kept has 107.
      if (path.string().size() < sizeof(sockaddr_un::sun_path)) candidates.push_back(std::move(path));
    }
  return candidates;
}

DiscordIpcClient::Result DiscordIpcClient::connect() {
  // The old socket and reader go first. Half a frame, or an oversized mark, left from the last
  // connection would otherwise spoil the new stream.
  socket_ = UniqueFd();
  reader_ = IpcFrameReader();
  for (const fs::path& candidate : socket_candidates(options_.socket_folders)) {
    socket_ = connect_socket(candidate);
    if (socket_) break;
  }
  if (!socket_) return {false, "Discord nie działa (brak gniazda IPC)"};

  const nlohmann::json handshake = {{"v", 1}, {"client_id", client_id_}};
  if (Result sent = send_frame(IpcOpcode::Handshake, handshake.dump()); !sent.first) return sent;
  // The deadline is set once, before the loop, so frames that are not READY are skipped without
  // prolonging the wait.
  const auto deadline = Clock::now() + options_.timeout;
  for (;;) {
    const auto [result, body] = read_body(deadline);
    if (!result.first) return result;
    if (body.is_object() && body.value("cmd", "") == "DISPATCH" && body.value("evt", "") == "READY")
      return {true, {}};
  }
}

DiscordIpcClient::Result DiscordIpcClient::set_activity(const nlohmann::json& activity) {
  if (!socket_) return {false, "brak połączenia z Discordem"};
  // The counter is not reset by connect(), so each command of this client has a nonce of its own
  // and an answer can be told from a late one to an earlier command.
  const std::string nonce = std::to_string(++nonce_);
  nlohmann::json args = {{"pid", options_.pid}};
  // Leaving the key out, with the pid still there, is what asks Discord to remove the activity.
  if (!activity.is_null()) args["activity"] = activity;
  const nlohmann::json command = {{"cmd", "SET_ACTIVITY"}, {"args", args}, {"nonce", nonce}};
  if (Result sent = send_frame(IpcOpcode::Frame, command.dump()); !sent.first) return sent;
  const auto deadline = Clock::now() + options_.timeout;
  for (;;) {
    const auto [result, body] = read_body(deadline);
    if (!result.first) return result;
    // Events and answers to other commands are passed over until the matching nonce comes or the
    // deadline ends the wait.
    if (!body.is_object() || !body.contains("nonce") || body["nonce"] != nonce) continue;
    // The default is a JSON value, not a string: value() throws when a present "evt" is null and a
    // string is asked for. A refusal returns without fail(), so the socket stays open.
    if (body.value("evt", nlohmann::ordered_json()) == "ERROR") {
      const nlohmann::ordered_json data = body.value("data", nlohmann::ordered_json::object());
      return {false, fmt::format("Discord odrzucił status: {} (kod {})",
                                 data.value("message", ""), data.value("code", 0))};
    }
    return {true, {}};
  }
}

DiscordIpcClient::Result DiscordIpcClient::close() {
  if (!socket_) return {false, "połączenie już zamknięte"};
  Result sent = send_frame(IpcOpcode::Close, "{}");
  // The socket is dropped whether or not the goodbye went out; the result only tells if it did.
  socket_ = UniqueFd();
  return sent;
}

DiscordIpcClient::Result DiscordIpcClient::send_frame(IpcOpcode opcode, const std::string& payload) {
  const std::string frame = encode_ipc_frame(opcode, payload);
  const auto deadline = Clock::now() + options_.timeout;
  std::size_t sent = 0;
  // One send() may take only part of the frame, so the loop goes on from the bytes already
  // accepted.
  while (sent < frame.size()) {
    // MSG_NOSIGNAL: a Discord that has exited makes this fail with EPIPE instead of ending the
    // launcher by SIGPIPE.
    const ssize_t n = ::send(socket_.get(), frame.data() + sent, frame.size() - sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The socket's buffer is full. MSG_DONTWAIT keeps send() from blocking, so the waiting
      // happens here, where the deadline bounds it.
      pollfd waiting{socket_.get(), POLLOUT, 0};
      if (::poll(&waiting, 1, remaining_ms(deadline)) > 0) continue;
      return fail("przekroczono czas wysyłania do Discorda");
    }
    return fail(fmt::format("zerwane połączenie z Discordem ({})", std::strerror(errno)));
  }
  return {true, {}};
}

std::pair<DiscordIpcClient::Result, IpcFrame> DiscordIpcClient::read_frame(
    Clock::time_point deadline) {
  for (;;) {
    // Frames already collected are used up before the socket is polled. One read may have brought
    // several, and poll() would wait for new bytes while an answer lay in the reader.
    if (std::optional<IpcFrame> frame = reader_.next()) {
      if (frame->opcode == static_cast<std::uint32_t>(IpcOpcode::Ping)) {
        // The pong returns the ping's own payload. The caller's deadline is not moved by it.
        if (Result answered = send_frame(IpcOpcode::Pong, frame->payload); !answered.first)
          return {answered, {}};
        continue;
      }
      // Discord sends only commands, answers and goodbyes; anything else means the stream is
      // not what it should be.
      if (frame->opcode != static_cast<std::uint32_t>(IpcOpcode::Frame) &&
          frame->opcode != static_cast<std::uint32_t>(IpcOpcode::Close) &&
          frame->opcode != static_cast<std::uint32_t>(IpcOpcode::Pong))
        return {fail(fmt::format("nieprawidłowa ramka od Discorda (kod {})", frame->opcode)), {}};
      if (frame->opcode == static_cast<std::uint32_t>(IpcOpcode::Pong)) continue;
      return {{true, {}}, std::move(*frame)};
    }
    // Checked once next() has given nothing, since that call is what sets the mark.
    if (reader_.oversized())
      return {fail(fmt::format("za duża ramka od Discorda ({} B)", reader_.oversized_length())), {}};
    pollfd waiting{socket_.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {fail("Discord nie odpowiada"), {}};
    char chunk[4096];
    const ssize_t n = ::recv(socket_.get(), chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // Zero bytes from recv() means that the other side has closed the stream.
    if (n <= 0) return {fail("Discord zamknął połączenie"), {}};
    reader_.append(std::string_view(chunk, static_cast<std::size_t>(n)));
  }
}

std::pair<DiscordIpcClient::Result, nlohmann::ordered_json> DiscordIpcClient::read_body(
    Clock::time_point deadline) {
  auto [result, frame] = read_frame(deadline);
  if (!result.first) return {std::move(result), {}};
  // A goodbye is turned into a failure here, so connect() and set_activity() need not know of
  // Close frames.
  if (frame.opcode == static_cast<std::uint32_t>(IpcOpcode::Close))
    return {fail(close_reason(frame.payload)), {}};
  // Discord speaks JSON only: a payload that is none, or one nested too deep to read, means the
  // stream is not what it should be.
  JsonParse parsed = parse_json(frame.payload);
  if (!parsed.ok) return {fail(BAD_ANSWER), {}};
  return {{true, {}}, std::move(parsed.value)};
}

// Closes the socket and passes the message on. After this is_open() is false and set_activity()
// returns at once without touching the stream.
DiscordIpcClient::Result DiscordIpcClient::fail(std::string what) {
  socket_ = UniqueFd();
  return {false, std::move(what)};
}

}  // namespace zorvex::media
