#include "content/sound_pack.h"
#include "server/handler_files.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace zorvex::devserver {

// The interface sound pack at its archive name dźwięki.zip (the launcher asks for it
// percent-encoded; the route sees the decoded path).
void register_sound_handlers(ServerContext& context) {
  const std::filesystem::path file = context.options.data_dir / "content" / "sounds" / "sounds.zip";
  write_sound_pack(file);
  std::ifstream in(file, std::ios::binary);
  const auto pack = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
  context.routes.Get("/sounds/dźwięki.zip", [pack](const httplib::Request&, httplib::Response& res) {
    res.set_content(*pack, "application/zip");
  });
}

}  // namespace zorvex::devserver
