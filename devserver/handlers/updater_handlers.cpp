#include "content/launcher_scripts.h"
#include "content/update_script.h"
#include "server/handler_files.h"

#include <fstream>
#include <memory>
#include <vector>

namespace zorvex::devserver {
namespace {

constexpr std::size_t PIECE_BYTES = 64 * 1024;

// Serves `script` at /updater/{name} and its signature at the same address + ".sig" (base64 of
// the Ed25519 signature over the script's exact bytes).
void serve_signed(ServerContext& context, const std::string& name, const std::string& body) {
  const auto script = std::make_shared<const std::string>(body);
  const auto signature = std::make_shared<const std::string>(context.publisher.sign_base64(*script));
  context.routes.Get("/updater/" + name, [script](const httplib::Request&, httplib::Response& res) {
    res.set_content(*script, "application/octet-stream");
  });
  context.routes.Get("/updater/" + name + ".sig",
                     [signature](const httplib::Request&, httplib::Response& res) {
                       res.set_content(*signature + "\n", "text/plain");
                     });
}

// The launcher's file as it is on disk now. With --launcher-length header its size is the
// Content-Length (also of HEAD); otherwise the whole file goes out in chunks without a length,
// and only a one-byte range tells the size in its Content-Range (or "*" with unknown).
void serve_launcher(const httplib::Request& req, httplib::Response& res,
                    const std::filesystem::path& build, const std::string& length_mode) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(build, ec);
  if (ec) {
    res.status = 404;
    return;
  }
  auto in = std::make_shared<std::ifstream>(build, std::ios::binary);
  auto buffer = std::make_shared<std::vector<char>>(PIECE_BYTES);
  const bool ranged = !req.ranges.empty();
  // Ranges are answered here; httplib would cut the body again.
  const_cast<httplib::Request&>(req).ranges.clear();
  if (length_mode == "header") {
    res.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                             [in, buffer](std::size_t offset, std::size_t length,
                                          httplib::DataSink& sink) {
                               const std::size_t n = std::min(length, buffer->size());
                               in->seekg(static_cast<std::streamoff>(offset));
                               in->read(buffer->data(), static_cast<std::streamsize>(n));
                               return in->gcount() > 0 &&
                                      sink.write(buffer->data(), static_cast<std::size_t>(in->gcount()));
                             });
    return;
  }
  if (ranged) {
    res.status = 206;
    res.set_header("Content-Range", "bytes 0-0/" + (length_mode == "unknown" ? std::string("*")
                                                                             : std::to_string(size)));
    char first = 0;
    in->read(&first, 1);
    res.set_content(std::string(1, first), "application/octet-stream");
    return;
  }
  res.set_chunked_content_provider("application/octet-stream",
                                   [in, buffer](std::size_t, httplib::DataSink& sink) {
                                     in->read(buffer->data(),
                                              static_cast<std::streamsize>(buffer->size()));
                                     if (in->gcount() > 0)
                                       return sink.write(buffer->data(),
                                                         static_cast<std::size_t>(in->gcount()));
                                     sink.done();
                                     return true;
                                   });
}

}  // namespace

// The updater download location: the update script of installed games, and the launcher's own
// update (the launcher file and its three scripts), each script with its signature.
void register_updater_handlers(ServerContext& context) {
  serve_signed(context, "game-update.bat", game_update_script(context.content.update_builds()));
  const std::filesystem::path build = launcher_build(context.content.folder());
  ensure_launcher_build(context.content.folder());
  serve_signed(context, "updater.bat", updater_script(build));
  serve_signed(context, "warn.bat", informer_script());
  serve_signed(context, "update-killed.bat", recovery_script());
  context.routes.Get("/updater/Zorvexlauncher.exe",
                     [build, mode = context.options.launcher_length](const httplib::Request& req,
                                                                     httplib::Response& res) {
                       serve_launcher(req, res, build, mode);
                     });
}

}  // namespace zorvex::devserver
