/*
 * Builds the program-wide objects from one set of options. Three helpers turn those options into
 * the ones that the download, social and radio managers take, and the constructor's initializer
 * list creates the members. Callbacks handed to later members hold references to earlier ones, so
 * the order of declaration in the header also keeps what they call alive until the later members
 * are gone.
 */
#include "app/program_instances.h"

#include "client/shared_state.h"
#include "core/deployment.h"
#include "install/speed_limit_setting.h"
#include "media/vlc_player.h"

namespace zorvex {
namespace {

// `auth` and `sizes` are captured by reference in callbacks that the download manager keeps, so
// both must outlive it.
DownloadManager::Options download_options(const ProgramInstances::Options& options,
                                          AuthManager& auth, GameSizeTracker& sizes) {
  DownloadManager::Options downloads;
  downloads.paths = options.paths;
  downloads.api_url = options.api_url;
  downloads.headers = [&auth] { return auth.get_headers(); };
  downloads.username = current_username;
  // Read once, while `download_manager_` is being constructed. `auth_manager_` comes earlier, so
  // launcher.db already exists by then.
  downloads.speed_limit_mb = stored_speed_limit_mb(options.paths.db_path);
  // A fresh install is measured now, so that its size is never taken for a changed game.
  downloads.on_installed = [&sizes](const GameRecord& game, const std::filesystem::path& folder,
                                    double size_mb) {
    // "1.0" is the fallback for a game record that has no version text.
    sizes.save_game_size(game.id(), game.name(), folder, game.text("version", "1.0"), size_mb);
  };
  return downloads;
}

SocialManager::Options social_options(const ProgramInstances::Options& options, AuthManager& auth) {
  SocialManager::Options social;
  social.api_url = options.api_url;
  social.headers = [&auth] { return auth.get_headers(); };
  social.username = current_username;
  social.cache_dir = options.paths.cache_dir;
  return social;
}

RadioManager::Options radio_options(const ProgramInstances::Options& options) {
  RadioManager::Options radio;
  radio.api_url = options.api_url;
  radio.radio_server_url = options.radio_server_url;
  radio.stream_url = options.radio_stream_url;
  radio.username = current_username;
  // Hands over a way to make the player, not a player; a failed creation reports its reason
  // through `error`.
  radio.make_player = [](std::string& error) -> std::unique_ptr<RadioPlayer> {
    return VlcPlayer::create({"--no-video"}, error);
  };
  return radio;
}

}  // namespace

// Members are initialized in the header's order of declaration, whatever the order written here,
// so moving one there changes what exists when a later one is built. `game_update_checker_` may
// capture `this` because `games_api_` is already constructed.
ProgramInstances::ProgramInstances(const Options& options)
    : options_(options),
      games_api_({.api_url = options.api_url,
                  .home = options.paths.home,
                  .auto_refresh_period = deployment().background(GamesAPI::AUTO_REFRESH_PERIOD),
                  .load_disk_copy_in_background = true,
                  .refresh_age = deployment().background(GamesAPI::CACHE_TTL)}),
      auth_manager_({.db_path = options.paths.db_path,
                     .api_url = options.api_url,
                     .home = options.paths.home}),
      account_gate_(auth_manager_),
      social_manager_(chat_file_lock_, social_options(options, auth_manager_)),
      game_size_tracker_(options.paths.home / std::string(GameSizeTracker::FILE_NAME)),
      download_manager_(download_options(options, auth_manager_, game_size_tracker_)),
      game_update_checker_({.paths = options.paths,
                            .get_game = [this](std::string_view id) { return games_api_.get_game(id); },
                            .size_tracker = &game_size_tracker_}),
      adult_approved_manager_({.home = options.paths.home, .api_url = options.api_url}),
      radio_manager_(adult_approved_manager_, radio_options(options)) {}

}  // namespace zorvex
