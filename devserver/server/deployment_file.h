#pragma once

#include "core/json_file.h"

#include <filesystem>
#include <string>

namespace zorvex::devserver {

// The launcher's deployment file pointing every server address at `origin`: the compiled-in
// defaults with their origin replaced, the radio's stream host at `stream_origin`, the CA bundle
// that signs this server, and the key that signs its scripts.
FileResult write_deployment_file(const std::filesystem::path& file, const std::string& origin,
                                 const std::string& stream_origin,
                                 const std::filesystem::path& ca_bundle,
                                 const std::string& publisher_public_key);

}  // namespace zorvex::devserver
