/*
 * Keeps one JSON notification document per account and serves it over two routes, one to fetch and
 * one to replace it. Both handlers take a name from the path, have it resolved to an account for
 * the current request, and then go to the store with that account.
 */
#include "server/area_route.h"
#include "server/handler_files.h"
#include "server/json_reply.h"
#include "server/path_match.h"
#include "server/social_access.h"
#include "state/notification_store.h"

#include <memory>

namespace zorvex::devserver {
namespace {

struct NotificationArea {
  SocialAccess access;
  NotificationStore documents;

  explicit NotificationArea(ServerContext& c)
      : access(c.db, c.accounts, c.clock), documents(c.db) {}

  // GET /api/notifications/{username}: the document, or 404 before the first save.
  void read(const httplib::Request& req, httplib::Response& res) {
    const auto values = match_path(req, {"api", "notifications", "{}"});
    if (!values) return reply_error(res, 404, "Nie znaleziono zasobu");
    const auto me = access.acting_as(req, res, (*values)[0]);
    if (!me) return;
    // The key is the account's id from the check above, not the name in the path, so the store is
    // never reached without a resolved account.
    const auto document = documents.document(me->id);
    if (!document) return reply_error(res, 404, "Brak pliku powiadomień");
    reply_json(res, 200, {{"success", true}, {"data", *document}});
  }

  // POST /api/notifications/{username} {document}: replaces the document whole.
  void write(const httplib::Request& req, httplib::Response& res) {
    const auto values = match_path(req, {"api", "notifications", "{}"});
    if (!values) return reply_error(res, 404, "Nie znaleziono zasobu");
    // The body is read before the account check, so a request with an unusable body ends here,
    // whoever sends it.
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto me = access.acting_as(req, res, (*values)[0]);
    if (!me) return;
    documents.save(me->id, *body);
    reply_json(res, 200, {{"success", true}});
  }
};

}  // namespace

void register_notification_handlers(ServerContext& context) {
  auto area = std::make_shared<NotificationArea>(context);
  context.routes.Get(R"(/api/notifications/[^/]+)", area_route(area, &NotificationArea::read));
  context.routes.Post(R"(/api/notifications/[^/]+)", area_route(area, &NotificationArea::write));
}

}  // namespace zorvex::devserver
