/*
 * Starts from the default settings, sets the fields that differ outright, then moves the remaining
 * addresses by prefix in the JSON form.
 */
#include "server/deployment_file.h"

#include "core/deployment.h"

namespace zorvex::devserver {

FileResult write_deployment_file(const std::filesystem::path& file, const std::string& origin,
                                 const std::string& stream_origin,
                                 const std::filesystem::path& ca_bundle,
                                 const std::string& publisher_public_key) {
  DeploymentSettings settings = DeploymentSettings::defaults();
  // Every default address on the launcher's standard origin moves to this server.
  const std::string default_origin = settings.api_url;
  // An absolute path still holds when the reader of the file runs in another working directory.
  settings.ca_bundle = std::filesystem::absolute(ca_bundle).lexically_normal().string();
  settings.publisher_public_key = publisher_public_key;
  settings.radio_stream_url = stream_origin;
  nlohmann::ordered_json json = deployment_json(settings);
  for (auto& [key, value] : json.items()) {
    // get throws on a value that is not a string, so the settings JSON has to stay a flat set of
    // strings.
    const std::string text = value.get<std::string>();
    // Only the prefix changes: the default origin plus "/health" becomes `origin` plus "/health".
    if (text.rfind(default_origin, 0) == 0) value = origin + text.substr(default_origin.size());
  }
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  return write_json_atomic(file, json);
}

}  // namespace zorvex::devserver
