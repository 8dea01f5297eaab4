#include "content/update_script.h"
#include "server/handler_files.h"

#include <memory>

namespace zorvex::devserver {

// The updater download location: the update script of installed games, with its signature at
// the script's address + ".sig" (base64 of the Ed25519 signature over the script's bytes).
void register_updater_handlers(ServerContext& context) {
  const auto script =
      std::make_shared<const std::string>(game_update_script(context.content.update_builds()));
  const auto signature =
      std::make_shared<const std::string>(context.publisher.sign_base64(*script));
  context.routes.Get("/updater/game-update.bat",
                     [script](const httplib::Request&, httplib::Response& res) {
                       res.set_content(*script, "application/octet-stream");
                     });
  context.routes.Get("/updater/game-update.bat.sig",
                     [signature](const httplib::Request&, httplib::Response& res) {
                       res.set_content(*signature + "\n", "text/plain");
                     });
}

}  // namespace zorvex::devserver
