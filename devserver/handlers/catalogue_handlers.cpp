/*
 * Serves the game catalogue as JSON: the whole record list, or one game's download answer, with
 * 404 when there is none.
 */
#include "server/handler_files.h"
#include "server/json_reply.h"
#include "server/path_match.h"

namespace zorvex::devserver {

void register_catalogue_handlers(ServerContext& context) {
  context.routes.Get("/games", [&context](const httplib::Request&, httplib::Response& res) {
    reply_json(res, 200, context.catalogue.records());
  });
  context.routes.Get(R"(/games/.+/download)", [&context](const httplib::Request& req,
                                                         httplib::Response& res) {
    const auto id = match_path(req, {"games", "{}", "download"});
    // The route's .+ can span several segments, so match_path may still fail; that and an
    // unanswered id share the 404.
    const auto answer = id ? context.catalogue.download_answer(id->front()) : std::nullopt;
    if (!answer) return reply_error(res, 404, "Nie znaleziono gry");
    reply_json(res, 200, *answer);
  });
}

}  // namespace zorvex::devserver
