/*
 * Stands in for an internet radio server: it lists the stations, tells what is playing, takes
 * listener events and streams silent MP3. The event route and the now-playing route share one
 * listener log, so a recorded event shows in the count of the next now-playing answer. Opening a
 * stream leaves that log alone; the count follows the reported events only. The streams are
 * registered on a route set separate from that of the API.
 */
#include "content/demo_radio.h"
#include "content/mp3_stream.h"
#include "server/handler_files.h"
#include "server/json_reply.h"

#include "core/console.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;

// Who listens to which station, by the launcher's listener events: "start" and "ping" count a
// listener in, "stop" out.
class ListenerLog {
 public:
  // Ids are held in a set, so repeats change nothing: "start", "ping", "ping" from one id count as
  // 1, and a single "stop" brings the count back to 0. A ping also counts in a listener whose
  // start was not recorded.
  void record(int station, const std::string& listener, const std::string& action) {
    std::lock_guard lock(mutex_);
    if (action == "stop")
      listening_[station].erase(listener);
    else
      listening_[station].insert(listener);
  }
  int listeners(int station) const {
    std::lock_guard lock(mutex_);
    const auto it = listening_.find(station);
    return it == listening_.end() ? 0 : static_cast<int>(it->second.size());
  }

 private:
  // httplib runs handlers on several threads, so both methods lock; mutable lets the const
  // listeners() do so too.
  mutable std::mutex mutex_;
  std::map<int, std::set<std::string>> listening_;
};

// The station named by the path's id, or a 404 in the radio server's own error shape.
const DemoStation* station_of(const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  // std::stoi throws on text without digits and on overflow. Digits only and at most six of them
  // rule out both, and the routes' patterns demand at least one character. "007" gives station 7,
  // while "-1" becomes a 404.
  const DemoStation* station =
      id.size() <= 6 && id.find_first_not_of("0123456789") == std::string::npos
          ? demo_station(std::stoi(id))
          : nullptr;
  if (!station)
    reply_json(res, 404, {{"code", 404}, {"type", "Error"}, {"message", "Record not found"},
                          {"formatted_message", "Record not found"},
                          {"extra_data", Json::array()}, {"success", false}});
  return station;
}

}  // namespace

void register_radio_handlers(ServerContext& context) {
  auto log = std::make_shared<ListenerLog>();
  const std::string radio_origin = context.origin + "/radio";

  context.routes.Get("/api/radios", [&context, radio_origin](const httplib::Request&,
                                                             httplib::Response& res) {
    reply_json(res, 200, radios_answer(context.stream_origin, radio_origin));
  });

  context.routes.Get(R"(/radio/api/nowplaying/([^/]+))",
                     [&context, log](const httplib::Request& req, httplib::Response& res) {
                       const DemoStation* station = station_of(req, res);
                       if (!station) return;
                       reply_json(res, 200,
                                  now_playing_document(*station, context.stream_origin,
                                                       context.clock.now(),
                                                       log->listeners(station->id)));
                     });

  context.routes.Post(R"(/radio/api/nowplaying/([^/]+)/listener)",
                      [log](const httplib::Request& req, httplib::Response& res) {
                        const DemoStation* station = station_of(req, res);
                        if (!station) return;
                        const auto body = read_json_object(req, res);
                        if (!body) return;
                        const auto fields = required_texts(*body, {"listener_id", "action"}, res);
                        if (!fields) return;
                        const auto& [listener, action] = *fields;
                        // Anything but "stop" counts a listener in when recorded, so an unknown
                        // action has to be turned away before it gets there.
                        if (action != "start" && action != "stop" && action != "ping") {
                          reply_error(res, 400, "Nieznana akcja: " + action);
                          return;
                        }
                        log->record(station->id, listener, action);
                        console::print("🎧 {} {}: {} ({})", station->slug, action,
                                       text_field(*body, "username").value_or("?"), listener);
                        reply_json(res, 200, {{"success", true}});
                      });

  // The streams: plain HTTP on the stream host, as the launcher's player cannot check this
  // server's certificate.
  context.stream_routes.Get(
      R"(/listen/[^/]+/[^/]+)", [&context](const httplib::Request& req, httplib::Response& res) {
        bool known = false;
        // The pattern admits any two path segments; only a path equal to a station's whole mount
        // passes.
        for (const DemoStation& station : demo_stations()) known = known || station.mount == req.path;
        if (!known) {
          reply_error(res, 404, "Nie ma takiego strumienia");
          return;
        }
        res.set_header("icy-name", "Zorvex");
        res.set_chunked_content_provider(
            "audio/mpeg", [&context](size_t, httplib::DataSink& sink) {
              // The provider runs after the handler has returned, so it captures the context and
              // not the request or response. The second callback turns true once the server is
              // stopping or the client has gone.
              stream_silent_mp3(
                  [&sink](std::string_view frames) { return sink.write(frames.data(), frames.size()); },
                  [&context, &sink] { return context.stopping.load() || !sink.is_writable(); });
              sink.done();
              return true;
            });
      });
}

}  // namespace zorvex::devserver
