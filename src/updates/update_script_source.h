#pragma once

#include "core/clock.h"
#include "net/http_client.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zorvex {

// Where a game's update script comes from: the copy in HOME ("game-update-{game_id}.bat" with
// its signature beside it as "….bat.sig"), reused for a day, else the updater download
// location. A script is handed out only when its signature, served at the script's address +
// ".sig", verifies under the publisher's key; a copy that fails is deleted.
class UpdateScriptSource {
 public:
  static constexpr std::size_t MIN_BAT_SIZE = 100;  // a body must be longer than this
  static constexpr std::chrono::seconds MAX_AGE{86400};
  static constexpr int DOWNLOAD_ATTEMPTS = 3;
  static constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{10};
  static constexpr std::chrono::milliseconds RETRY_WAIT{2000};
  static constexpr std::string_view SIGNATURE_SUFFIX = ".sig";

  struct Settings {
    std::filesystem::path home;
    std::string script_url;            // UPDATE_BAT_URL
    std::string publisher_public_key;  // base64 of the raw Ed25519 key
    Clock* clock = &real_clock();
  };

  UpdateScriptSource(net::HttpClient& client, Settings settings);

  // The verified script copy for the game; nothing when none could be had. `stop` ends the
  // downloads and their waits early.
  std::optional<std::filesystem::path> obtain(const std::string& game_id,
                                              const std::function<bool()>& stop);

  std::filesystem::path script_file(const std::string& game_id) const;
  std::filesystem::path signature_file(const std::string& game_id) const;

 private:
  bool is_fresh(const std::filesystem::path& script) const;
  bool download(const std::string& game_id, const std::function<bool()>& stop);
  // Verifies the stored pair; deletes both when they fail.
  bool verified(const std::string& game_id);
  net::Response fetch(const std::string& url, const std::function<bool()>& stop);

  net::HttpClient& client_;
  Settings settings_;
};

}  // namespace zorvex
