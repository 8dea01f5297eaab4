/*
 * Answers the health check from the options and the clock alone: 200 with the current time, or 503
 * with an error text when health_503 is set.
 */
#include "core/time_text.h"
#include "server/handler_files.h"
#include "server/json_reply.h"

namespace zorvex::devserver {

void register_health_handlers(ServerContext& context) {
  context.routes.Get("/health", [&context](const httplib::Request&, httplib::Response& res) {
    // Looked up on each request through the captured context.
    if (context.options.health_503) {
      reply_json(res, 503, {{"status", "error"}, {"discord", false},
                            {"error", "Serwer chwilowo niedostępny"}});
      return;
    }
    reply_json(res, 200, {{"status", "ok"}, {"discord", true},
                          {"timestamp", iso_local(context.clock.now())}});
  });
}

}  // namespace zorvex::devserver
