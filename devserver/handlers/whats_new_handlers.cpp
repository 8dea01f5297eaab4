#include "core/version.h"
#include "server/handler_files.h"
#include "server/json_reply.h"

namespace zorvex::devserver {

// The releases' lists of changes, newest first: the running launcher's own version on top, so the
// what's-new window has something to show against the stand-in server.
void register_whats_new_handlers(ServerContext& context) {
  context.routes.Get("/api/whatsnew/", [](const httplib::Request&, httplib::Response& res) {
    const nlohmann::ordered_json current = {
        {"version", std::string(VERSION)},
        {"release_date", "2026-12-21"},
        {"changes",
         {{{"type", "new"}, {"title", "Radio i pogoda"},
           {"description", "Radio internetowe i karta pogody w panelu bocznym."}},
          {{"type", "feature"}, {"title", "Kontrola pobierania"},
           {"description", "Limit prędkości, wstrzymywanie i sprawdzanie wolnego miejsca."}},
          {{"type", "performance"}, {"title", "Duże katalogi"},
           {"description", "Sklep i biblioteka tworzą tylko widoczne karty."}},
          {{"type", "fixed"}, {"title", "Czytelne teksty"},
           {"description", "Komunikaty i nazwy nie są już ucinane."}}}}};
    const nlohmann::ordered_json earlier = {
        {"version", "0.9.0"},
        {"date", "2026-11-01"},
        {"changes", {{{"type", "improved"}, {"title", "Sklep i biblioteka"}}}}};
    reply_json(res, 200, {{"success", true}, {"entries", {current, earlier}}});
  });
}

}  // namespace zorvex::devserver
