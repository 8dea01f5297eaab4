/*
 * Answers the requests on a user's game library: listing it, adding a game, reporting an
 * installation and removing a game. Each handler first calls authorise, which splits the path,
 * finds the token's account and refuses a library that is not its own. After that the store is
 * addressed by the account id, never by the name in the path. The catalogue decides which games
 * can be added and supplies the details shown in the list.
 */
#include "core/time_text.h"
#include "server/bearer_auth.h"
#include "server/handler_files.h"
#include "server/json_reply.h"
#include "server/path_match.h"
#include "state/library_store.h"

#include <memory>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;

// The library named in the path, when it belongs to the token's owner. The name is compared
// without regard to case, as accounts are; anything else is refused, whoever the path names.
struct LibraryRequest {
  Account account;
  // Set exactly when authorise was called with per_game, which is why the PUT and DELETE handlers
  // may dereference it unchecked.
  std::optional<std::string> game_id;  // the per-game paths
};

// Checks the path first, then the token, then the name, and each failure leaves its answer in
// `res`. `per_game` must fit the route, since it selects the expected path shape.
std::optional<LibraryRequest> authorise(ServerContext& context, const httplib::Request& req,
                                        httplib::Response& res, bool per_game) {
  const auto values =
      per_game ? match_path(req, {"api", "users", "{}", "library", "{}"})
               : match_path(req, {"api", "users", "{}", "library"});
  if (!values) {
    reply_error(res, 404, "Nie znaleziono zasobu");
    return std::nullopt;
  }
  auto account = require_account(req, res, context.accounts);
  if (!account) return std::nullopt;
  if (!is_own_name(*account, (*values)[0])) {
    reply_error(res, 403, "Brak dostępu do biblioteki innego użytkownika");
    return std::nullopt;
  }
  // The second value exists only in the per-game shape, so it is read only then.
  return LibraryRequest{std::move(*account),
                        per_game ? std::optional<std::string>((*values)[1]) : std::nullopt};
}

// A missing text is sent as null, so the key is present in every entry.
Json nullable(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json entry_json(const LibraryEntry& entry, const DemoCatalogue& catalogue) {
  Json json = {{"gameId", entry.game_id},
               {"installed", entry.installed},
               {"installPath", nullable(entry.install_path)},
               {"version", nullable(entry.version)},
               {"addedAt", entry.added_at}};
  // A game no longer in the catalogue stays in the list, only without gameDetails.
  if (const Json* details = catalogue.find(entry.game_id)) json["gameDetails"] = *details;
  return json;
}

// The body of an installation report; otherwise answers 400.
std::optional<InstallReport> read_install_report(const httplib::Request& req, httplib::Response& res) {
  const auto body = read_json_object(req, res);
  if (!body) return std::nullopt;
  const auto installed = body->find("installed");
  if (installed == body->end() || !installed->is_boolean()) {
    reply_error(res, 400, "Pole installed musi być wartością logiczną");
    return std::nullopt;
  }
  InstallReport report{installed->get<bool>(), std::nullopt, std::nullopt};
  // Each key is paired with the address of the field it fills. Missing and null both leave the
  // field empty, so {"installed": true, "version": null} is a valid report; a number there gives
  // 400.
  for (const auto& [key, target] : {std::pair{"installPath", &report.install_path},
                                    std::pair{"version", &report.version}}) {
    const auto it = body->find(key);
    if (it == body->end() || it->is_null()) continue;
    if (!it->is_string()) {
      reply_error(res, 400, std::string("Pole ") + key + " musi być tekstem");
      return std::nullopt;
    }
    *target = it->get<std::string>();
  }
  return report;
}

}  // namespace

void register_library_handlers(ServerContext& context) {
  // Each handler copies the pointer, which keeps the store alive after this function returns. The
  // context is captured by reference and must outlive the routes.
  auto store = std::make_shared<LibraryStore>(context.db);
  // The two patterns never compete, as GET and POST use the first, PUT and DELETE the second.
  // Since .+ can span slashes, authorise still checks the exact shape.
  constexpr const char* LIBRARY = R"(/api/users/.+/library)";
  constexpr const char* LIBRARY_GAME = R"(/api/users/.+/library/.+)";

  context.routes.Get(LIBRARY, [&context, store](const httplib::Request& req, httplib::Response& res) {
    const auto request = authorise(context, req, res, false);
    if (!request) return;
    Json entries = Json::array();
    for (const LibraryEntry& entry : store->entries(request->account.id))
      entries.push_back(entry_json(entry, context.catalogue));
    reply_json(res, 200, entries);
  });

  context.routes.Post(LIBRARY, [&context, store](const httplib::Request& req, httplib::Response& res) {
    const auto request = authorise(context, req, res, false);
    if (!request) return;
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto game_id = required_text(*body, "gameId", res);
    if (!game_id) return;
    // Only games in the catalogue can be added. Reporting and removing do not ask this, so an
    // entry whose game has gone can still be removed.
    if (!context.catalogue.find(*game_id)) return reply_error(res, 404, "Nie znaleziono gry");
    // A false result means the game is already there, so adding it twice gives 409.
    if (!store->add(request->account.id, *game_id, iso_local(context.clock.now())))
      return reply_error(res, 409, "Gra jest już w bibliotece");
    reply_json(res, 200, {{"success", true}, {"message", "Dodano grę do biblioteki"},
                          {"gameId", *game_id}});
  });

  context.routes.Put(LIBRARY_GAME, [&context, store](const httplib::Request& req,
                                                     httplib::Response& res) {
    const auto request = authorise(context, req, res, true);
    if (!request) return;
    // Read before the store is asked, so a malformed report gives 400 even for a game outside the
    // library.
    const auto report = read_install_report(req, res);
    if (!report) return;
    // A report updates an existing entry and does not add one; a game outside the library gives
    // 404.
    if (!store->report_install(request->account.id, *request->game_id, *report))
      return reply_error(res, 404, "Gry nie ma w bibliotece");
    reply_json(res, 200, {{"success", true}, {"gameId", *request->game_id}});
  });

  context.routes.Delete(LIBRARY_GAME, [&context, store](const httplib::Request& req,
                                                        httplib::Response& res) {
    const auto request = authorise(context, req, res, true);
    if (!request) return;
    // A false result means there was no such entry, so a repeated removal gives 404.
    if (!store->remove(request->account.id, *request->game_id))
      return reply_error(res, 404, "Gry nie ma w bibliotece");
    reply_json(res, 200, {{"success", true}, {"gameId", *request->game_id}});
  });
}

}  // namespace zorvex::devserver
